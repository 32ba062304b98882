#!/usr/bin/python3
"""A Hayes modem with a caller behind it, on a network serial port.

Serves one door run over RFC 2217 (pyserial's PortManager plays the server
side), so the real tessaly can be run and tested with no modem at hand:
point TESSALY_COM1 at rfc2217://127.0.0.1:PORT.

The modem starts online with carrier, the caller connected, as the BBS
leaves it when it runs the door. Each byte from the door crosses the line
in ten bit times at the port's rate, as a UART sends it: the modem takes
it once it has crossed, and the caller sees it then; a hang-up cuts off
what has not crossed. The caller follows a script: each step waits until
the caller has seen a text, then types a reply, one key every 20 ms.

The modem is set the way real ones are, by its stored profile (--profile,
Hayes commands, &C1&D2S0=0 without it; ATZ returns to it):
  &D2 hangs up when DTR drops, &D1 goes to online command mode, &D0
      ignores DTR; with &D1 or &D2 nothing is taken from the door while
      DTR is low;
  &C1 carrier detect follows the call, &C0 holds it on;
  S0=n answers an incoming call at the n-th ring, S0=0 never.
--escape chooses how the door gets from online data mode to online
command mode: "guard" (at least 1 s of silence, "+++", 1 s of silence,
then "OK"), "ties" ("+++" followed at once by an AT command, executed at
its CR) or "none". In command mode the modem starts a command at any "AT"
of the bytes it takes and executes it at the CR: D dials, H0 hangs up, H1
goes off-hook, O returns online, A answers, Z resets, &C, &D and S0=
change the settings; it answers OK. When the caller hangs up, the modem
sends "\\r\\nNO CARRIER\\r\\n" and then lets carrier detect fall.

The modem reads its commands the way the door does: a command line
starts at any "AT" and runs at its CR, A, O, Z and a dial without ";" end
it, and V0 makes it answer in numeric codes (0 OK, 2 RING, 3 NO CARRIER,
7 BUSY, ...) instead of texts. When the far side hangs up, the modem
keeps the call for S10 tenths of a second (S10=14 in --profile or an
ATS10=14; none without), then says NO CARRIER and takes commands at
once, while carrier detect falls --carrier-lag seconds after the text
(a network serial server that polls the modem's lines).

One outcome is played per dial (connect, busy, nodialtone, voice,
nocarrier, noanswer, silence), after --ringing "RINGING" reports. With
--call-in S the caller calls the BBS S seconds after their own call
ended (with --call-in-at S, S seconds after the door connected, whatever
the call): the line rings every --ring-period seconds (half a second
without it), the ring indicator on for the first third of each period;
the modem reports "RING" at each ring while it is on-hook (and DTR is
up, unless &D0), answers at the S0-th ring, and a modem that goes
off-hook while the call rings picks up that call (glare): a dial then
connects to the caller who called in. The call rings --rings times (40
without it). --rate is the rate the port runs at until the door sets one
(2400 bit/s without it).

As a network serial server it can be set as real ones behave: --batch MS
holds each byte that crossed the line MS milliseconds more before the modem
takes it, as a relay behind the server's port does (socat without nodelay),
while a DTR change acts at once; --line-state reports the port's shift
register (NOTIFY-LINESTATE) once the client's mask asks for it;
--delay-acks keeps its kernel's acknowledgements delayed, as a Linux
server's are once data flows one way; --freeze-at MOMENT stops the whole
server (SIGSTOP, as a hung process; its kernel still acknowledges what it
is sent) at "dial" (a dial command taken), "hangup" (DTR dropped) or once
the caller has seen the text MOMENT.

  test_modem.py --port-file F [--script F] [--dials connect,busy]
                [--profile "&C1&D2S0=0"] [--escape none|guard|ties]
                [--ringing N] [--call-in S | --call-in-at S] [--ring-period S]
                [--rings N] [--carrier-lag S] [--rate BPS]
                [--batch MS] [--line-state] [--delay-acks] [--freeze-at MOMENT]
                [--transcript F] [--time-limit S]

The script is a JSON list of [expect, type] pairs; type is a text to
type, null to hang up, or a list of texts and numbers (seconds of
silence between them). The listening port is written to --port-file;
what the caller received while online goes to --transcript, the
commands the modem executed (and "+++" for each escape it took, "DTR"
for each drop of DTR that put it in online command mode) to the
transcript file + ".commands", one a line, every byte it took in
command mode to the transcript file + ".offline", when the caller typed
each key and saw each byte ("SECONDS key|seen BYTE", a line each) to
the transcript file + ".times", and whether the modem was left on-hook,
off-hook, dialling or with a call up to the transcript file + ".state".
What the modem sends the door crosses the line at the port's rate too.
Ends when the door closes the connection, or after the time limit.
"""

import argparse
import heapq
import itertools
import json
import os
import select
import signal
import socket
import subprocess
import sys
import time

from serial import rfc2217

BITS_PER_BYTE = 10
KEY_GAP = 0.02
REACTION = 0.1
ANSWER_DELAY = 0.3
GUARD_TIME = 1.0
RING_PERIOD = 0.5
RINGING_PERIOD = 0.4
MAX_RINGS = 40
SHIFT_REGISTER_EMPTY, HOLDING_REGISTER_EMPTY = 0x40, 0x20
# The words of each dial outcome, and the numeric code of each result: the
# door's table (modem/hayes.h) and the simulated modem's own codes, which
# door/tests/modem_line_test.py holds CODES to.
OUTCOMES = {"connect": "CONNECT 2400", "busy": "BUSY", "nodialtone": "NO DIAL TONE",
            "voice": "VOICE", "nocarrier": "NO CARRIER", "noanswer": "NO ANSWER"}
CODES = {"OK": 0, "CONNECT": 1, "RING": 2, "NO CARRIER": 3, "ERROR": 4, "NO DIAL TONE": 6,
         "BUSY": 7, "NO ANSWER": 8, "CONNECT 2400": 10, "RINGING": 11, "VOICE": 12}
PREFIXES = "&\\%*#-):"
FACTORY = "&C1&D2S0=0"


class ModemLines:
    """The attributes and calls PortManager uses on a serial port."""

    def __init__(self, modem):
        self.__dict__.update(modem=modem, baudrate=modem.rate, bytesize=8, parity="N",
                             stopbits=1, rts=True, dsr=True, cts=True,
                             xonxoff=False, rtscts=False, break_condition=False)
        self.__dict__["dtr"] = True

    @property
    def cd(self):
        return self.modem.carrier_detect()

    @property
    def ri(self):
        return self.modem.ring_indicator()

    def __setattr__(self, name, value):
        self.__dict__[name] = value
        if name == "dtr":
            self.modem.set_dtr(value)
        if name == "baudrate":
            self.modem.rate = value

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


# The Hayes reading, the door's own (modem/hayes.cpp) in Python; the
# table in modem/tests/hayes_cases.txt holds both to the same answers.

class CommandLineReader:
    """Text as it reaches a modem in command mode, one character at a
    time: a line starts at any "AT" and runs at its CR; a backspace takes
    back a character (never the "AT"); a line feed is passed over."""

    def __init__(self):
        self.reset()

    def reset(self):
        """Forgets a line begun and the character before."""
        self.line, self.previous = None, ""

    def take(self, ch):
        """The command line without its "AT" when ch is the CR that runs
        it, else None."""
        if self.line is None:
            if (self.previous + ch).upper() == "AT":
                self.line, self.previous = "", ""
            else:
                self.previous = ch
        elif ch == "\r":
            line, self.line = self.line, None
            return line
        elif ch == "\b":
            self.line = self.line[:-1]
        elif ch != "\n":
            self.line += ch
        return None


def command_lines(text):
    """The command lines text makes at a modem in command mode, each
    without its "AT"; text after the last CR runs no line yet."""
    reader = CommandLineReader()
    return [line for line in map(reader.take, text) if line is not None]


def commands_of(line):
    """The commands of one command line as (prefix, letter, number, value,
    text), in the order the modem runs them: blanks skipped; a dial (or an
    extended "+" command) runs to a ";" or the line's end, and a dial
    without ";" ends the line, as A, O and Z do."""
    commands = line.upper().replace(" ", "")
    result = []
    i = 0

    def number():
        nonlocal i
        digits = ""
        while i < len(commands) and commands[i].isdigit():
            digits += commands[i]
            i += 1
        return min(int(digits or 0), 9999)

    while i < len(commands):
        letter = commands[i]
        i += 1
        if letter in "D+":
            end = commands.find(";", i)
            goes_on = end >= 0
            end = end if goes_on else len(commands)
            result.append(("+" if letter == "+" else "", letter, 0, None, commands[i:end]))
            i = end + 1 if goes_on else end
            if letter == "D" and not goes_on:
                break
            continue
        prefix = ""
        if letter in PREFIXES and i < len(commands):
            prefix, letter = letter, commands[i]
            i += 1
        value_of = number()
        value = None
        if letter == "S" and not prefix and i < len(commands):
            if commands[i] == "=":
                i += 1
                value = number()
            elif commands[i] == "?":
                i += 1
        result.append((prefix, letter, value_of, value, ""))
        if not prefix and letter in "AOZ":
            break
    return result


def apply(command, settings, profile=None):
    """One command on settings (keys "&C", "&D", "S<n>", "V", "Q", "X"): Z
    brings back profile, &F the factory one; without a profile neither is
    known, and the settings are emptied."""
    prefix, letter, number, value, _ = command
    if (letter == "Z" and not prefix) or (prefix == "&" and letter == "F"):
        settings.clear()
        if profile is not None:
            settings.update(profile if letter == "Z" else settings_of(FACTORY))
        return
    if prefix == "&" and letter in "CD":
        settings["&" + letter] = number
    elif not prefix and letter == "S" and value is not None:
        settings["S%d" % number] = value
    elif not prefix and letter in "VQX":
        settings[letter] = number


def settings_of(commands, settings=None):
    """The settings a run of commands (a stored profile, no "AT") makes."""
    settings = {} if settings is None else settings
    for command in commands_of(commands):
        apply(command, settings)
    return settings


def settings_after(text):
    """What the command lines of text leave set: the door's reading."""
    settings = {}
    for line in command_lines(text):
        for command in commands_of(line):
            apply(command, settings)
    return settings


class Modem:
    def __init__(self, script, dials, profile="", escape="none", ringing=0, call_in=None,
                 rate=2400, ring_period=RING_PERIOD, max_rings=MAX_RINGS, carrier_lag=0.0,
                 batch=0.0, freeze_at=None):
        self.profile = settings_of(profile, settings_of(FACTORY))
        self.settings = dict(self.profile)
        self.ring_period = ring_period
        self.max_rings = max_rings
        self.carrier_lag = carrier_lag
        self.ri_until = 0.0  # the ring indicator is on until then
        self.escape = escape
        self.ringing = ringing
        self.call_in = call_in
        self.script = script
        self.dials = dials
        self.transcript = bytearray()
        self.matched = 0
        self.commands = []
        self.offline = bytearray()
        self.lines = CommandLineReader()  # the command line being taken
        self.events = []
        self.order = itertools.count()
        self.to_door = bytearray()
        self.rate = rate
        self.dtr = True
        self.line_free = 0.0  # when the UART has sent all it was given
        self.out_free = 0.0  # when the modem has sent the door all it has
        self.times = []  # (time, "key" or "seen", byte) of the caller's side
        self.call = 1  # the call that is up (the caller's own at the start), or None
        self.calls = itertools.count(2)
        self.caller_here = True  # the scripted caller is on the call
        self.data_mode = True  # online: bytes go to the caller, not to the parser
        self.off_hook = False
        self.dialling = None  # the dial in progress, or None
        self.incoming = None  # ring periods of the incoming call, None while none rings
        self.rings = 0  # rings of it reported
        self.called_in = False
        self.last_byte = time.monotonic()  # when the last byte crossed in data mode
        self.plus_run = 0  # "+" bytes in a row in data mode
        self.ties_command = None  # the command after a TIES escape, while it comes
        self.batch = batch  # seconds a relay holds what crossed the line
        self.freeze_at = freeze_at  # "dial", "hangup" or a text the caller sees

    def at(self, when, action):
        heapq.heappush(self.events, (when, next(self.order), action))

    def later(self, delay, action):
        self.at(time.monotonic() + delay, action)

    def wait_time(self):
        """How long the modem may wait for the door: until its next event."""
        if not self.events:
            return 0.01
        return min(0.01, max(0.0, self.events[0][0] - time.monotonic()))

    def run_due(self):
        now = time.monotonic()
        while self.events and self.events[0][0] <= now:
            heapq.heappop(self.events)[2]()

    def carrier_detect(self):
        return self.settings["&C"] == 0 or self.call is not None

    def ring_indicator(self):
        return time.monotonic() < self.ri_until

    def send(self, data):
        """Bytes to the door, each once the one before it has crossed the
        line at the port's rate."""
        now = time.monotonic()
        for byte in data:
            self.out_free = max(self.out_free, now) + BITS_PER_BYTE / self.rate
            self.at(self.out_free, lambda byte=byte: self.to_door.append(byte))

    def hook_state(self):
        if self.call is not None:
            return "call up"
        if self.dialling is not None:
            return "dialling"
        return "off-hook" if self.off_hook else "on-hook"

    def result(self, words):
        """A result as V and Q set: texts, numeric codes or nothing."""
        if self.settings.get("Q") == 1:
            return b""
        if self.settings.get("V", 1) == 0:
            return b"%d\r" % CODES[words]
        return b"\r\n" + words.encode() + b"\r\n"

    # The call and the hook.

    def connect(self):
        self.call = next(self.calls)
        self.caller_here = True
        self.data_mode = True
        self.last_byte = time.monotonic()
        self.plus_run = 0

    def on_hook(self):
        """Ends the call, if one is up, and any dial; the line is free."""
        if self.call is not None and not self.called_in and self.call_in is not None:
            self.called_in = True
            self.later(self.call_in, self.call_starts)
        self.call = None
        self.caller_here = False
        self.data_mode = False
        self.off_hook = False
        self.dialling = None
        self.lines.reset()

    def freeze(self, moment):
        """Stops the whole server at its moment, as a hung process."""
        if self.freeze_at == moment:
            os.kill(os.getpid(), signal.SIGSTOP)

    def set_dtr(self, raised):
        self.dtr = raised
        if not raised:
            self.freeze("hangup")
        if raised or self.settings["&D"] == 0:
            return
        if self.settings["&D"] == 2:
            self.on_hook()
        elif self.call is not None and self.data_mode:
            self.enter_command_mode("DTR")

    def takes_commands(self):
        return self.dtr or self.settings["&D"] == 0

    def caller_hangs_up(self):
        if self.call is None or not self.caller_here:
            return
        self.caller_here = False
        call = self.call
        self.later(self.settings.get("S10", 0) / 10,
                   lambda: self.call == call and self.gives_up(call))

    def gives_up(self, call):
        """The far side's carrier has been gone for S10: NO CARRIER, and
        commands from now on; carrier detect falls once the text has
        crossed, and --carrier-lag later."""
        text = self.result("NO CARRIER")
        self.send(text)
        self.data_mode = False
        self.lines.reset()
        self.later(len(text) * BITS_PER_BYTE / self.rate + self.carrier_lag + 0.01,
                   lambda: self.call == call and self.on_hook())

    # Bytes from the door, each taken once it has crossed the line.

    def from_door(self, data):
        """Each byte is due when the one before it has crossed: the times
        come from one clock reading, so the bytes keep their order."""
        now = time.monotonic()
        for byte in data:
            self.line_free = max(self.line_free, now) + BITS_PER_BYTE / self.rate
            call = self.call
            self.at(self.line_free + self.batch,
                    lambda byte=byte, call=call: self.take(byte, call))

    def line_empty(self):
        return time.monotonic() >= self.line_free

    def take(self, byte, call):
        if self.call is not None and self.data_mode:
            if call == self.call:
                self.caller_sees(byte)
            self.watch_escape(byte)
        elif self.takes_commands():
            self.offline.append(byte)
            self.command_byte(byte)

    def caller_sees(self, byte):
        if self.caller_here:
            self.transcript.append(byte)
            self.times.append((time.monotonic(), "seen", byte))
            self.follow_script()
            if self.freeze_at and self.transcript.endswith(self.freeze_at.encode("latin-1")):
                self.freeze(self.freeze_at)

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
            self.later(REACTION, self.caller_hangs_up)
            return
        delay = REACTION
        for piece in reply if isinstance(reply, list) else [reply]:
            if not isinstance(piece, str):
                delay += piece
                continue
            for ch in piece.encode("latin-1"):
                self.later(delay, lambda ch=ch: self.type_key(ch))
                delay += KEY_GAP

    def type_key(self, ch):
        if self.call is not None and self.caller_here and self.data_mode:
            self.times.append((time.monotonic(), "key", ch))
            self.send(bytes([ch]))

    # Escapes from online data mode.

    def watch_escape(self, byte):
        now = time.monotonic()
        silence = now - self.last_byte
        self.last_byte = now
        if self.escape == "ties" and self.ties_command is not None:
            self.ties_byte(byte)
            return
        if byte != ord("+"):
            self.plus_run = 0
            return
        if self.escape == "guard":
            if self.plus_run == 0 and silence < GUARD_TIME:
                return
            if self.plus_run > 0 and silence >= GUARD_TIME:
                self.plus_run = 0
            self.plus_run += 1
            if self.plus_run == 3:
                self.plus_run = 0
                self.later(GUARD_TIME, lambda: self.guard_ends(now))
        elif self.escape == "ties":
            self.plus_run += 1
            if self.plus_run >= 3:
                self.ties_command = bytearray()

    def guard_ends(self, last_plus):
        if self.call is not None and self.data_mode and self.last_byte == last_plus:
            self.enter_command_mode("+++")

    def ties_byte(self, byte):
        """After "+++" on a TIES modem: an AT command there is the escape."""
        command = self.ties_command
        if byte == ord("+") and not command:
            return
        if len(command) < 2:
            if bytes([byte]).upper() != b"AT"[len(command):len(command) + 1]:
                self.ties_command = None
                self.plus_run = 1 if byte == ord("+") else 0
                return
            command.append(byte)
            return
        if byte != 13:
            command.append(byte)
            return
        self.ties_command = None
        self.plus_run = 0
        self.enter_command_mode("+++", answer=False)
        self.execute(command[2:].decode("latin-1"))

    def enter_command_mode(self, how, answer=True):
        self.data_mode = False
        self.lines.reset()
        self.commands.append(how)
        if answer:
            self.send(self.result("OK"))

    # Command mode: a command starts at any "AT" and runs at its CR.

    def command_byte(self, byte):
        line = self.lines.take(chr(byte))
        if line is not None:
            self.execute(line)

    def execute(self, line):
        self.commands.append("AT" + line)
        answer = self.result("OK")
        for command in commands_of(line):
            prefix, letter, number = command[:3]
            if not prefix and letter == "D":
                self.dial()
                answer = b""
                break
            if not prefix and letter == "A":
                answer = self.answer_now()
            elif not prefix and letter == "O":
                answer = self.online_again()
            elif not prefix and letter == "H":
                if number == 0:
                    self.on_hook()
                else:
                    self.go_off_hook()
            apply(command, self.settings, self.profile)
        if answer:
            self.later(0.05, lambda: self.send(answer))

    def go_off_hook(self):
        """Off-hook (H1): a call that rings is picked up, and nobody speaks."""
        self.off_hook = True
        self.incoming = None
        self.ri_until = 0.0

    def online_again(self):
        if self.call is None:
            return self.result("NO CARRIER")
        self.data_mode = True
        self.last_byte = time.monotonic()
        return self.result("CONNECT 2400")

    def dial(self):
        """Off-hook to dial; on a line an incoming call rings, that call is
        picked up (glare) and its caller, ready for it, connects."""
        self.freeze("dial")
        self.on_hook()
        self.off_hook = True
        self.ri_until = 0.0
        dial = self.dialling = object()
        if self.incoming is not None:
            self.incoming = None
            self.later(ANSWER_DELAY, lambda: self.dial_ends(dial, "connect"))
            return
        outcome = self.dials.pop(0) if self.dials else "silence"
        for n in range(self.ringing):
            self.later(ANSWER_DELAY + n * RINGING_PERIOD,
                       lambda: self.dialling is dial and self.send(self.result("RINGING")))
        self.later(ANSWER_DELAY + self.ringing * RINGING_PERIOD,
                   lambda: self.dial_ends(dial, outcome))

    def dial_ends(self, dial, outcome):
        if self.dialling is not dial:
            return
        if outcome in OUTCOMES:
            self.send(self.result(OUTCOMES[outcome]))
        if outcome == "connect":
            self.dialling = None
            self.connect()
        elif outcome != "silence":
            self.on_hook()

    # An incoming call: the caller calling the BBS.

    def ring(self):
        """One ring period of the incoming call; the line rings while it is
        on-hook (the ring indicator on for the first third of the period),
        and the modem reports it while it takes commands."""
        if self.incoming is None:
            return
        self.incoming += 1
        if self.incoming > self.max_rings:
            self.incoming = None
            return
        self.later(self.ring_period, self.ring)
        if self.call is not None or self.off_hook:
            return
        self.ri_until = time.monotonic() + self.ring_period / 3
        if not self.takes_commands():
            return
        self.rings += 1
        self.send(self.result("RING"))
        if 0 < self.settings["S0"] <= self.rings:
            self.answer_now()

    def call_starts(self):
        self.incoming = 0
        self.rings = 0
        self.ring()

    def answer_now(self):
        if self.incoming is None:
            return self.result("NO CARRIER")
        self.incoming = None
        self.later(ANSWER_DELAY, self.answered)
        return b""

    def answered(self):
        if self.call is None:
            self.send(self.result("CONNECT 2400"))
            self.connect()


def tell_line_state(manager, empty, told_empty, took):
    """NOTIFY-LINESTATE on each change of the shift register, once the
    client's mask asks for it; bytes taken made it busy, however soon they
    were sent. Returns what was last told."""
    if not manager.linstate_mask & SHIFT_REGISTER_EMPTY:
        return told_empty
    for state in ([False] if took and told_empty else []) + [empty]:
        if state != told_empty:
            value = SHIFT_REGISTER_EMPTY | HOLDING_REGISTER_EMPTY if state else 0
            manager.rfc2217_send_subnegotiation(rfc2217.SERVER_NOTIFY_LINESTATE, bytes([value]))
            told_empty = state
    return told_empty


def serve(args):
    script = json.load(open(args.script)) if args.script else []
    dials = [d for d in args.dials.split(",") if d]
    modem = Modem(script, dials, args.profile, args.escape, args.ringing, args.call_in,
                  args.rate, args.ring_period, args.rings, args.carrier_lag,
                  args.batch / 1000, args.freeze_at)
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
    if args.call_in_at is not None:
        modem.later(args.call_in_at, modem.call_starts)

    class Connection:
        def write(self, data):
            conn.sendall(data)

    manager = rfc2217.PortManager(lines, Connection())
    told_empty = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([conn], [], [], modem.wait_time())
        # What came due while the modem waited happened before what arrives
        # now, and a byte arrives before a DTR change that follows it.
        modem.run_due()
        took = False
        if ready:
            try:
                data = conn.recv(4096)
            except ConnectionResetError:
                data = b""
            if not data:
                break
            if args.delay_acks:
                conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 0)
            for byte in manager.filter(data):
                modem.from_door(byte)
                took = True
        modem.run_due()
        if modem.to_door:
            conn.sendall(b"".join(manager.escape(bytes(modem.to_door))))
            modem.to_door.clear()
        manager.check_modem_lines()
        if args.line_state:
            told_empty = tell_line_state(manager, modem.line_empty(), told_empty, took)
    conn.close()
    if args.transcript:
        with open(args.transcript, "wb") as f:
            f.write(bytes(modem.transcript))
        with open(args.transcript + ".commands", "w") as f:
            f.write("\n".join(modem.commands) + "\n")
        with open(args.transcript + ".offline", "wb") as f:
            f.write(bytes(modem.offline))
        with open(args.transcript + ".times", "w") as f:
            f.writelines("%.6f %s %d\n" % entry for entry in modem.times)
        with open(args.transcript + ".state", "w") as f:
            f.write(modem.hook_state() + "\n")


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
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script")
    parser.add_argument("--dials", default="")
    parser.add_argument("--profile", default="&C1&D2S0=0")
    parser.add_argument("--escape", choices=("none", "guard", "ties"), default="none")
    parser.add_argument("--ringing", type=int, default=0)
    parser.add_argument("--call-in", type=float)
    parser.add_argument("--call-in-at", type=float)
    parser.add_argument("--ring-period", type=float, default=RING_PERIOD)
    parser.add_argument("--rings", type=int, default=MAX_RINGS)
    parser.add_argument("--carrier-lag", type=float, default=0.0)
    parser.add_argument("--rate", type=int, default=2400)
    parser.add_argument("--batch", type=float, default=0.0)
    parser.add_argument("--line-state", action="store_true")
    parser.add_argument("--delay-acks", action="store_true")
    parser.add_argument("--freeze-at")
    parser.add_argument("--transcript")
    parser.add_argument("--time-limit", type=float, default=120.0)
    serve(parser.parse_args())


if __name__ == "__main__":
    main()
