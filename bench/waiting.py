#!/usr/bin/env python3
"""How much the door costs while it waits for the caller, and how fast it
echoes a key.

Runs a built tessaly headless against a network serial port of our own on
127.0.0.1 (RFC 2217, served with pyserial's PortManager, carrier up) for a
remote caller at 2400 bits/s. Once the door shows the number menu and waits
for the caller's key, it measures the processor time the door uses per
second of waiting, then sends backspaces (echoed, and they keep the line
empty) and times each echo. Then the caller aborts ("A" and Enter) and the
door ends with ERRORLEVEL 5. Prints figures next to their goals; it never
fails on a figure.

  /usr/bin/python3 bench/waiting.py [--tessaly PATH] [--seconds N] [--keys K]
"""

import argparse
import os
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from serial import rfc2217

REPO = Path(__file__).resolve().parent.parent
PROMPT = b"Select a Phone Number or Option: "
BACKSPACE = b"\x08"
# Quiet time after the prompt, so the wait measured is the steady one.
SETTLE = 0.5
ECHO_TIMEOUT = 1.0
KEY_GAP = 0.05
START_TIMEOUT = 10.0
END_TIMEOUT = 10.0


class BenchError(Exception):
    pass


class Lines:
    """The attributes PortManager reads and sets on a serial port: a
    modem online with the caller, carrier up for the whole run."""

    def __init__(self):
        self.baudrate, self.bytesize, self.parity, self.stopbits = 2400, 8, "N", 1
        self.rts = self.dtr = self.dsr = self.cts = self.cd = True
        self.ri = self.xonxoff = self.rtscts = self.break_condition = False

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


class LineServer:
    """One connection of the door, with what the caller received and when."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.conn = None
        self.manager = None
        self.received = bytearray()
        self.arrivals = []  # (offset in received, monotonic time) per chunk

    def accept(self, door):
        deadline = time.monotonic() + START_TIMEOUT
        while not select.select([self.listener], [], [], 0.05)[0]:
            if door.poll() is not None or time.monotonic() > deadline:
                raise BenchError("the door never connected to the serial port")
        self.conn, _ = self.listener.accept()
        self.conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn = self.conn

        class Connection:
            def write(self, data):
                conn.sendall(data)

        self.manager = rfc2217.PortManager(Lines(), Connection())

    def pump(self, timeout):
        """Takes what the door sent within timeout; False once it closed."""
        ready, _, _ = select.select([self.conn], [], [], timeout)
        if ready:
            data = self.conn.recv(4096)
            if not data:
                return False
            payload = b"".join(self.manager.filter(data))
            if payload:
                self.arrivals.append((len(self.received), time.monotonic()))
                self.received += payload
        self.manager.check_modem_lines()
        return True

    def arrival_of(self, offset):
        return max(t for start, t in self.arrivals if start <= offset)

    def type_keys(self, data):
        self.conn.sendall(b"".join(self.manager.escape(data)))

    def close(self):
        if self.conn:
            self.conn.close()
        self.listener.close()


def write_setup(work, args):
    # The door's limit counts from the prompt: it must outlast the whole run.
    timeout = int(SETTLE + args.seconds + args.keys * (ECHO_TIMEOUT + KEY_GAP) + 60)
    (work / "ts.cfg").write_text(
        "SYSOPNAME Sam Sysop\n"
        "PORT 0\n"
        f"USERTIMEOUT {timeout}\n"
        "LOGPATH tessaly.log\n"
        "LOGSTYLE BINK\n"
        "QUICKPHONE DATAPHONE\n"
        "DISPLAY PLAIN\n")
    subprocess.run([sys.executable, str(REPO / "examples" / "make_exitinfo.py"),
                    str(work / "exitinfo.bbs"), "--baud", "2400"], check=True)


def processor_ticks(pid):
    """utime + stime of the process so far, and its voluntary switches."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                switches = int(line.split()[1])
    return int(fields[11]) + int(fields[12]), switches


def wait_for_prompt(server, door):
    deadline = time.monotonic() + START_TIMEOUT
    while PROMPT not in server.received:
        if door.poll() is not None or time.monotonic() > deadline:
            raise BenchError("the door did not show the number menu")
        if not server.pump(0.05):
            raise BenchError("the door closed the line before the menu")
    settle = time.monotonic() + SETTLE
    while time.monotonic() < settle:
        server.pump(settle - time.monotonic())


def measure_waiting(server, door, seconds):
    """Processor use in percent of one core, and wake-ups per second."""
    ticks0, switches0 = processor_ticks(door.pid)
    start = time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        server.pump(min(0.1, end - time.monotonic()))
    ticks1, switches1 = processor_ticks(door.pid)
    elapsed = time.monotonic() - start
    if door.poll() is not None:
        raise BenchError("the door ended while it should wait")
    busy = (ticks1 - ticks0) / os.sysconf("SC_CLK_TCK")
    return 100.0 * busy / elapsed, (switches1 - switches0) / elapsed


def echo_latency(server, keys):
    """Milliseconds from each key to its echo; None for an echo lost."""
    latencies = []
    for _ in range(keys):
        mark = len(server.received)
        sent = time.monotonic()
        server.type_keys(BACKSPACE)
        deadline = sent + ECHO_TIMEOUT
        found = -1
        while found < 0 and time.monotonic() < deadline:
            server.pump(deadline - time.monotonic())
            found = server.received.find(BACKSPACE, mark)
        latencies.append(1000.0 * (server.arrival_of(found) - sent) if found >= 0 else None)
        time.sleep(KEY_GAP)
    return latencies


def end_door(server, door):
    server.type_keys(b"A\r")
    deadline = time.monotonic() + END_TIMEOUT
    while door.poll() is None and time.monotonic() < deadline:
        if not server.pump(0.05):
            break
    try:
        return door.wait(max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        door.kill()
        door.wait()
        raise BenchError("the door did not end after the caller's abort")


def report(seconds, cpu, wakeups, latencies, level):
    echoed = sorted(x for x in latencies if x is not None)
    # The kernel counts processor time in clock ticks: this is the step.
    step = 100.0 / (os.sysconf("SC_CLK_TCK") * seconds)
    print(f"processor while waiting  {cpu:6.2f} % of one core over {seconds:g} s"
          f" (in steps of {step:.2f} %)   goal: under 1 %")
    print(f"wake-ups while waiting   {wakeups:6.0f} per second")
    if echoed:
        label = f"echo latency ({len(echoed)} keys)"
        print(f"{label:<25}min {echoed[0]:.2f} ms"
              f"  median {statistics.median(echoed):.2f} ms  max {echoed[-1]:.2f} ms"
              "   goal: a few ms")
    lost = len(latencies) - len(echoed)
    if lost:
        print(f"echoes lost              {lost} of {len(latencies)}")
    print(f"door ended with ERRORLEVEL {level} (5 expected: the caller aborted)")


def run(args, work):
    write_setup(work, args)
    server = LineServer()
    env = dict(os.environ, TESSALY_COM1=f"rfc2217://127.0.0.1:{server.port}")
    with open(work / "door.out", "wb") as out:
        door = subprocess.Popen([str(args.tessaly)], cwd=work, env=env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=out)
    try:
        server.accept(door)
        wait_for_prompt(server, door)
        cpu, wakeups = measure_waiting(server, door, args.seconds)
        latencies = echo_latency(server, args.keys)
        level = end_door(server, door)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
        server.close()
    print(f"tessaly {args.tessaly}, caller at 2400 bits/s on rfc2217://127.0.0.1:{server.port}")
    report(args.seconds, cpu, wakeups, latencies, level)


def show_leftovers(work):
    for name in ("door.out", "tessaly.log"):
        path = work / name
        if path.exists():
            print(f"--- {name}", file=sys.stderr)
            print(path.read_text(errors="replace"), file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessaly", type=Path, default=REPO / "build" / "door" / "tessaly")
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="how long to measure the wait (default 10)")
    parser.add_argument("--keys", type=int, default=20,
                        help="how many keys to time the echo of (default 20)")
    args = parser.parse_args()
    args.tessaly = args.tessaly.resolve()
    if not os.access(args.tessaly, os.X_OK):
        sys.exit(f"no tessaly program at {args.tessaly}: build it first")
    with tempfile.TemporaryDirectory(prefix="tessaly-bench-") as scratch:
        work = Path(scratch)
        try:
            run(args, work)
        except BenchError as error:
            show_leftovers(work)
            sys.exit(f"benchmark not run: {error}")


if __name__ == "__main__":
    main()
