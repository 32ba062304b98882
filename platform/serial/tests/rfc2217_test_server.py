"""A network serial port for the RFC 2217 line tests.

pyserial's PortManager plays the server side of RFC 2217 in front of a
stand-in serial port, whose UART sends each byte the client sent in ten bit
times at the port's rate. Listens on 127.0.0.1 at an ephemeral port and
prints "port N" first; then one line per event:
  connected | closed | rate N | datasize N | parity X | stopbits N |
  dtr 0/1 | carrier 0/1 | purge | data HEX   (bytes the client sent, unescaped)
  cut N            (after "dtr 0": bytes the UART had not sent yet)
  linestate empty/busy   (the shift register's state as told to the client)
Commands on stdin, one a line:
  carrier 0/1 (also before a client comes) | send HEX (bytes to the client) |
  drop (close the client) | stall (stop reading from the client, keeping the
  connection) | hold 1/0 (flow control holds the UART's output, or lets it go)
Ends at end of stdin, or by itself after the time limit.
With --no-comport the server refuses the COM-PORT option instead. With
--changes-only it tells the modem state only when it changes and when the
client asks for it, not when the option is taken; with --ignore-polls as
well it does not answer the asking either. With --line-state it reports the
shift register's state (NOTIFY-LINESTATE) once the client's mask asks for it;
pyserial's own PortManager never does. With --no-rate-answers it answers
no SET-BAUDRATE, neither a rate set nor the question of the rate.
"""

import math
import os
import select
import socket
import sys
import time

from serial import rfc2217

TIME_LIMIT = 30.0
IAC, DONT, WONT, COM_PORT = b"\xff", b"\xfe", b"\xfc", b"\x2c"
SHIFT_REGISTER_EMPTY, HOLDING_REGISTER_EMPTY = 0x40, 0x20
BITS_PER_BYTE = 10


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class StandInPort:
    """The attributes and calls PortManager uses; settings are reported."""

    REPORTED = {"baudrate": "rate", "bytesize": "datasize", "parity": "parity",
                "stopbits": "stopbits", "dtr": "dtr"}

    def __init__(self):
        object.__setattr__(self, "busy_until", 0.0)
        object.__setattr__(self, "held", False)
        for name, value in (("baudrate", 9600), ("bytesize", 8), ("parity", "N"),
                            ("stopbits", 1), ("dtr", True), ("rts", True),
                            ("cd", False), ("dsr", True), ("cts", True), ("ri", False),
                            ("xonxoff", False), ("rtscts", False),
                            ("break_condition", False)):
            object.__setattr__(self, name, value)

    def __setattr__(self, name, value):
        object.__setattr__(self, name, value)
        if name in self.REPORTED:
            shown = int(value) if isinstance(value, (bool, float)) else value
            say("%s %s" % (self.REPORTED[name], shown))
        if name == "dtr" and not value:
            say("cut %d" % self.unsent())

    def transmit(self, count):
        start = max(self.busy_until, time.monotonic())
        object.__setattr__(self, "busy_until", start + count * BITS_PER_BYTE / self.baudrate)

    def unsent(self):
        left = self.busy_until - time.monotonic()
        return math.ceil(left * self.baudrate / BITS_PER_BYTE) if left > 0 else 0

    def hold(self, held):
        object.__setattr__(self, "held", held)

    def empty(self):
        return not self.held and self.unsent() == 0

    def reset_input_buffer(self):
        say("purge")

    def reset_output_buffer(self):
        pass


class ChangesOnlyManager(rfc2217.PortManager):
    """Tells the modem state on changes; on request unless ignore_polls."""

    def __init__(self, serial_port, connection, ignore_polls):
        self.ignore_polls = ignore_polls
        super().__init__(serial_port, connection)

    def _client_ok(self):
        self._client_is_rfc2217 = True

    def check_modem_lines(self, force_notification=False):
        if force_notification and self.ignore_polls:
            return
        super().check_modem_lines(force_notification)


class SilentRateManager(rfc2217.PortManager):
    """Sets the rates it is sent, and answers none of them."""

    def rfc2217_send_subnegotiation(self, option, value=b""):
        if option != rfc2217.SERVER_SET_BAUDRATE:
            super().rfc2217_send_subnegotiation(option, value)


class Client:
    def __init__(self, sock, comport, carrier, options):
        self.sock = sock
        self.reading = True
        self.line_state = "--line-state" in options
        self.told_empty = None
        self.port = StandInPort()
        self.port.cd = carrier
        if not comport:
            self.manager = None
            self.write(IAC + DONT + COM_PORT + IAC + WONT + COM_PORT)
        elif "--changes-only" in options:
            self.manager = ChangesOnlyManager(self.port, self, "--ignore-polls" in options)
            self.manager.check_modem_lines()  # the state it starts from, untold
        elif "--no-rate-answers" in options:
            self.manager = SilentRateManager(self.port, self)
        else:
            self.manager = rfc2217.PortManager(self.port, self)

    def write(self, data):
        try:
            self.sock.sendall(data)
        except OSError:
            pass  # the client has gone; its socket is read as closed next

    def received(self, data):
        if self.manager is None:
            return
        # Byte by byte: a command among the data (DTR off) acts between them.
        payload = bytearray()
        for byte in self.manager.filter(data):
            self.port.transmit(len(byte))
            payload += byte
        if payload:
            say("data " + payload.hex())

    def send(self, data):
        if self.manager is not None:
            self.write(b"".join(self.manager.escape(data)))

    def tick(self):
        if self.manager is not None:
            self.manager.check_modem_lines()
            self.tell_line_state()

    def tell_line_state(self):
        if not self.line_state or not self.manager.linstate_mask & SHIFT_REGISTER_EMPTY:
            return
        empty = self.port.empty()
        if empty == self.told_empty:
            return
        self.told_empty = empty
        state = SHIFT_REGISTER_EMPTY | HOLDING_REGISTER_EMPTY if empty else 0
        self.manager.rfc2217_send_subnegotiation(rfc2217.SERVER_NOTIFY_LINESTATE, bytes([state]))
        say("linestate " + ("empty" if empty else "busy"))


def command(line, client, state):
    words = line.split()
    if words and words[0] == "carrier":
        state["carrier"] = words[1] == "1"
        say("carrier %d" % state["carrier"])
        if client:
            client.port.cd = state["carrier"]
    if not words or client is None:
        return client
    if words[0] == "send":
        client.send(bytes.fromhex(words[1]))
    elif words[0] == "ring":
        client.port.ri = words[1] == "1"
        client.tick()
    elif words[0] == "stall":
        client.reading = False
    elif words[0] == "hold":
        client.port.hold(words[1] == "1")
    elif words[0] == "drop":
        client.sock.close()
        say("closed")
        return None
    return client


def main():
    comport = "--no-comport" not in sys.argv
    state = {"carrier": False}
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # A small window, so that a server that stops reading holds the client
    # back soon.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    say("port %d" % listener.getsockname()[1])
    client = None
    pending = b""
    stdin = sys.stdin.fileno()
    end = time.monotonic() + TIME_LIMIT
    while time.monotonic() < end:
        watched = [listener, stdin] + ([client.sock] if client and client.reading else [])
        readable, _, _ = select.select(watched, [], [], 0.02)
        if listener in readable:
            sock, _ = listener.accept()
            if client:
                client.sock.close()
            client = Client(sock, comport, state["carrier"], sys.argv[1:])
            say("connected")
        if client and client.sock in readable:
            try:
                data = client.sock.recv(4096)
            except OSError:
                data = b""
            if data:
                client.received(data)
            else:
                client.sock.close()
                client = None
                say("closed")
        if stdin in readable:
            chunk = os.read(stdin, 4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                client = command(line.decode(), client, state)
        if client:
            client.tick()


if __name__ == "__main__":
    main()
