#!/usr/bin/env python3
"""A Hayes modem with a caller behind it, on a network serial port.

Serves one door run over RFC 2217 (pyserial's PortManager plays the server
side), so the real tessaly can be run and tested with no modem at hand:
point TESSALY_COM1 at rfc2217://127.0.0.1:PORT.

The modem starts online with carrier, the caller connected, as the BBS
leaves it when it runs the door. It answers commands with OK, hangs up when
DTR drops, and plays one outcome per dial (connect, busy, nodialtone,
voice, silence). While online it sends each byte in ten bit times at the
port's rate, as a UART does: the caller sees a byte once it has crossed,
and a hang-up cuts off what has not. The caller follows a script: each
step waits until the caller has seen a text, then types a reply, one key
every 20 ms.

  test_modem.py --port-file F [--script F] [--dials connect,busy]
                [--transcript F] [--time-limit S]

The script is a JSON list of [expect, type] pairs (type null drops the
carrier instead). The listening port is written to --port-file; what the
caller received while online goes to --transcript, and the commands the
modem took in command mode to the transcript file + ".commands". Ends when
the door closes the connection, or after the time limit.
"""

import argparse
import os
import json
import select
import socket
import subprocess
import sys
import time

from serial import rfc2217

BITS_PER_BYTE = 10
KEY_GAP = 0.02
REACTION = 0.1
ANSWER_DELAY = 0.3


class ModemLines:
    """The attributes and calls PortManager uses on a serial port."""

    def __init__(self, modem):
        self.__dict__.update(modem=modem, baudrate=2400, bytesize=8, parity="N",
                             stopbits=1, rts=True, dsr=True, cts=True, ri=False,
                             xonxoff=False, rtscts=False, break_condition=False)
        self.__dict__["dtr"] = True

    @property
    def cd(self):
        return self.modem.carrier

    def __setattr__(self, name, value):
        self.__dict__[name] = value
        if name == "dtr" and not value:
            self.modem.hang_up()
        if name == "baudrate":
            self.modem.rate = value

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


class Modem:
    def __init__(self, script, dials):
        self.carrier = True
        self.script = script
        self.dials = dials
        self.transcript = bytearray()
        self.matched = 0
        self.commands = []
        self.command = bytearray()
        self.events = []
        self.to_door = bytearray()
        self.rate = 2400
        self.line_free = 0.0  # when the UART has sent all it was given
        self.calls = 0  # hang-ups so far: a byte of an earlier call is never seen

    def later(self, delay, action):
        self.events.append((time.monotonic() + delay, action))

    def run_due(self):
        now = time.monotonic()
        due = [e for e in self.events if e[0] <= now]
        self.events = [e for e in self.events if e[0] > now]
        for _, action in sorted(due, key=lambda e: e[0]):
            action()

    def hang_up(self):
        self.carrier = False
        self.calls += 1

    def send(self, data):
        self.to_door += data

    def from_door(self, data):
        for byte in data:
            if self.carrier:
                self.transmit(byte)
            else:
                self.command_byte(byte)

    def transmit(self, byte):
        now = time.monotonic()
        self.line_free = max(self.line_free, now) + BITS_PER_BYTE / self.rate
        call = self.calls
        self.later(self.line_free - now, lambda: self.caller_sees(byte, call))

    def caller_sees(self, byte, call):
        if self.carrier and call == self.calls:
            self.transcript.append(byte)
            self.follow_script()

    def follow_script(self):
        if not self.script:
            return
        expect, reply = self.script[0]
        found = self.transcript.find(expect.encode("latin-1"), self.matched)
        if found < 0:
            return
        self.matched = found + len(expect)
        self.script.pop(0)
        if reply is None:
            self.later(REACTION, self.hang_up)
            return
        for i, ch in enumerate(reply.encode("latin-1")):
            self.later(REACTION + i * KEY_GAP, lambda ch=ch: self.type_key(ch))

    def type_key(self, ch):
        if self.carrier:
            self.send(bytes([ch]))

    def command_byte(self, byte):
        if byte == 10:
            return
        if byte != 13:
            self.command.append(byte)
            return
        line = self.command.decode("latin-1")
        self.command.clear()
        self.commands.append(line)
        if line.upper().startswith("ATD"):
            self.dial()
        else:
            self.later(0.05, lambda: self.send(b"\r\nOK\r\n"))

    def dial(self):
        outcome = self.dials.pop(0) if self.dials else "silence"
        answers = {"connect": b"\r\nCONNECT 2400\r\n", "busy": b"\r\nBUSY\r\n",
                   "nodialtone": b"\r\nNO DIAL TONE\r\n", "voice": b"\r\nVOICE\r\n"}
        if outcome in answers:
            self.later(ANSWER_DELAY, lambda: self.send(answers[outcome]))
        if outcome == "connect":
            self.later(ANSWER_DELAY, self.connect)

    def connect(self):
        self.carrier = True


def serve(args):
    script = json.load(open(args.script)) if args.script else []
    dials = [d for d in args.dials.split(",") if d]
    modem = Modem(script, dials)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(1)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    deadline = time.monotonic() + args.time_limit
    listener.settimeout(max(0.1, deadline - time.monotonic()))
    try:
        conn, _ = listener.accept()
    except socket.timeout:
        return
    lines = ModemLines(modem)

    class Connection:
        def write(self, data):
            conn.sendall(data)

    manager = rfc2217.PortManager(lines, Connection())
    while time.monotonic() < deadline:
        ready, _, _ = select.select([conn], [], [], 0.01)
        if ready:
            try:
                data = conn.recv(4096)
            except ConnectionResetError:
                data = b""
            if not data:
                break
            modem.from_door(b"".join(manager.filter(data)))
        modem.run_due()
        if modem.to_door:
            conn.sendall(b"".join(manager.escape(bytes(modem.to_door))))
            modem.to_door.clear()
        manager.check_modem_lines()
    conn.close()
    if args.transcript:
        with open(args.transcript, "wb") as f:
            f.write(bytes(modem.transcript))
        with open(args.transcript + ".commands", "w") as f:
            f.write("\n".join(modem.commands) + "\n")


def start(port_file, *options):
    """Starts the modem in a process of its own, as a test does; returns the
    process and the TCP port it serves, once it listens."""
    process = subprocess.Popen([sys.executable, os.path.abspath(__file__),
                                "--port-file", port_file, *options])
    deadline = time.monotonic() + 10
    while not os.path.exists(port_file) and time.monotonic() < deadline:
        time.sleep(0.05)
    with open(port_file) as f:
        return process, int(f.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script")
    parser.add_argument("--dials", default="")
    parser.add_argument("--transcript")
    parser.add_argument("--time-limit", type=float, default=120.0)
    serve(parser.parse_args())


if __name__ == "__main__":
    main()
