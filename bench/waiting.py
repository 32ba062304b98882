#!/usr/bin/env python3
"""What the door costs while it waits for the caller, how fast it reaches the
menu and echoes a key, and how it sends: each figure next to a reference
measured in the same run, as a ratio.

Runs a built tessaly for a remote caller at 2400 bits/s against a network
serial port of our own on 127.0.0.1 (RFC 2217 served with pyserial's
PortManager, carrier up, the port running at --rate bits/s): headless, and
on a terminal (a pseudo-terminal this script reads, TERM=xterm). With --tty
DEVICE it also runs the door on a real serial device (a local caller, so no
carrier is needed); a pseudo-terminal cannot stand in for one, the door
refuses a device without modem-control lines.

Figures, each while the door waits at the number menu:
  processor use (the door's threads' run time, /proc/PID/task/*/schedstat),
    next to a process that wakes once a second;
  wake-ups a second (voluntary context switches), next to that process;
  system calls a second (strace -c -f), when strace is installed;
and for the network port:
  greeting to menu: from the first byte of the greeting to the arrival of
    the menu prompt, next to the time the bytes before the prompt take on
    the line at its rate (1.00x: the door keeps the line's pace)
    (a line counts as sent once its bytes have had their time on the line
    after the door's kernel put them on the network, not once the server
    acknowledged them: measured with the server's delayed acknowledgements,
    as Linux servers send them, at --rate and at each of --greeting-rates
    (2400 bits/s unless told), and with the server acknowledging at once,
    which leaves the door's own cost);
  sends from start-up to the menu prompt (TCP segments with data the server
    received), next to the bursts the door has to send by then;
  the echo of a caller's key, median and p99, next to a plain loopback echo.
Prints the figures; it never fails on one.

  /usr/bin/python3 bench/waiting.py [--tessaly PATH] [--seconds N] [--keys K]
                                    [--rate BPS] [--greeting-rates BPS,...]
                                    [--tty DEVICE]
"""

import argparse
import fcntl
import glob
import os
import pty
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
from pathlib import Path

from serial import rfc2217

REPO = Path(__file__).resolve().parent.parent
GREETING = b"\r\nTessaly "
PROMPT = b"Select a Phone Number or Option: <1,A,E>: "
# The dialogue up to the prompt, one burst a line: the greeting, its blank
# line, the menu's head, the number, abort, the prompt; the opening of the
# port comes on top (the Telnet options, the answer to the server's, the
# COM-PORT questions and settings).
DIALOGUE_BURSTS = 6
OPENING_SENDS = 3
BACKSPACE = b"\x08"
BITS_PER_BYTE = 10
SETTLE = 0.5
ECHO_TIMEOUT = 1.0
KEY_GAP = 0.05
START_TIMEOUT = 20.0
END_TIMEOUT = 10.0
TCP_INFO_DATA_SEGS_IN = 152  # offset of tcpi_data_segs_in in struct tcp_info


class BenchError(Exception):
    pass


class Lines:
    """The attributes PortManager reads and sets on a serial port: a modem
    online with the caller, carrier up for the whole run."""

    def __init__(self, rate):
        self.baudrate, self.bytesize, self.parity, self.stopbits = rate, 8, "N", 1
        self.rts = self.dtr = self.dsr = self.cts = self.cd = True
        self.ri = self.xonxoff = self.rtscts = self.break_condition = False

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


class LineServer:
    """One connection of the door, with what the caller received and when."""

    def __init__(self, rate, quick_ack=False):
        self.rate = rate
        self.quick_ack = quick_ack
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

        self.manager = rfc2217.PortManager(Lines(self.rate), Connection())

    def pump(self, timeout):
        """Takes what the door sent within timeout; False once it closed."""
        ready, _, _ = select.select([self.conn], [], [], timeout)
        if ready:
            data = self.conn.recv(65536)
            if not data:
                return False
            if self.quick_ack:  # for the next segment too: it does not last
                self.conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            payload = b"".join(self.manager.filter(data))
            if payload:
                self.arrivals.append((len(self.received), time.monotonic()))
                self.received += payload
        self.manager.check_modem_lines()
        return True

    def arrival_of(self, offset):
        return max(t for start, t in self.arrivals if start <= offset)

    def data_segments(self):
        info = self.conn.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 256)
        return struct.unpack_from("I", info, TCP_INFO_DATA_SEGS_IN)[0]

    def type_keys(self, data):
        self.conn.sendall(b"".join(self.manager.escape(data)))

    def close(self):
        if self.conn:
            self.conn.close()
        self.listener.close()


class Terminal:
    """A pseudo-terminal for the door's local screen, read and thrown away."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.running = True
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        while self.running:
            if select.select([self.master], [], [], 0.2)[0]:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    return

    def close(self):
        self.running = False
        self.reader.join()
        os.close(self.master)
        os.close(self.slave)


def process_figures(pid):
    """Run time in seconds and voluntary switches, summed over the threads."""
    run_ns = switches = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/schedstat") as f:
                run_ns += int(f.read().split()[0])
            with open(f"{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return run_ns / 1e9, switches


def measure_waiting(pids, seconds, still_running):
    """Processor use in percent of a core and wake-ups a second, per pid."""
    before = {pid: process_figures(pid) for pid in pids}
    start = time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        still_running(min(0.1, end - time.monotonic()))
    elapsed = time.monotonic() - start
    figures = {}
    for pid in pids:
        run, switches = process_figures(pid)
        figures[pid] = (100.0 * (run - before[pid][0]) / elapsed,
                        (switches - before[pid][1]) / elapsed)
    return figures


def count_system_calls(pid, seconds):
    """System calls a second by strace -c -f; None without strace."""
    if not shutil.which("strace"):
        return None
    tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    _, report = tracer.communicate(timeout=10)
    # % time, seconds, usecs/call, calls, [errors,] "total"
    for line in report.splitlines():
        words = line.split()
        if words and words[-1] == "total" and len(words) >= 5:
            return int(words[3]) / seconds
    return 0.0


def write_setup(work, args, baud):
    # The door's limit counts from the prompt: it must outlast the whole run.
    timeout = int(SETTLE + 2 * args.seconds + args.keys * (ECHO_TIMEOUT + KEY_GAP) + 60)
    (work / "ts.cfg").write_text(
        "SYSOPNAME Sam Sysop\n"
        "PORT 0\n"
        f"USERTIMEOUT {timeout}\n"
        "LOGPATH tessaly.log\n"
        "LOGSTYLE BINK\n"
        "QUICKPHONE DATAPHONE\n"
        "DISPLAY DIRECT\n")
    subprocess.run([sys.executable, str(REPO / "examples" / "make_exitinfo.py"),
                    str(work / "exitinfo.bbs"), "--baud", str(baud)], check=True)


def start_door(args, work, env, terminal):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
    environment.update(env)
    if terminal:
        environment["TERM"] = "xterm"
        ends = {"stdin": terminal.slave, "stdout": terminal.slave, "stderr": terminal.slave}
    else:
        out = open(work / "door.out", "wb")
        ends = {"stdin": subprocess.DEVNULL, "stdout": out, "stderr": out}
    return subprocess.Popen([str(args.tessaly)], cwd=work, env=environment,
                            start_new_session=True, **ends)


def wait_for_prompt(server, door):
    deadline = time.monotonic() + START_TIMEOUT
    while PROMPT not in server.received:
        if door.poll() is not None:
            raise BenchError(f"the door ended with {door.returncode} before the number menu")
        if time.monotonic() > deadline:
            raise BenchError("the door did not show the number menu in time")
        if not server.pump(0.05):
            raise BenchError("the door closed the line before the menu")
    sends = server.data_segments()
    first = server.received.find(GREETING)
    prompt = server.received.find(PROMPT)
    took = server.arrival_of(prompt + len(PROMPT) - 1) - server.arrival_of(first)
    # The prompt is the last burst: it comes once what went before it has
    # had its time on the line, and nothing waits for it.
    on_the_line = (prompt - first) * BITS_PER_BYTE / server.rate
    settle = time.monotonic() + SETTLE
    while time.monotonic() < settle:
        server.pump(settle - time.monotonic())
    return took, on_the_line, sends


def echo_latency(keys, send, arrived):
    """Milliseconds from each key to its echo; None for an echo lost."""
    latencies = []
    for _ in range(keys):
        mark = send(BACKSPACE)
        sent = time.monotonic()
        at = arrived(mark, sent + ECHO_TIMEOUT)
        latencies.append(1000.0 * (at - sent) if at is not None else None)
        time.sleep(KEY_GAP)
    return latencies


def door_echo(server, keys):
    def send(key):
        mark = len(server.received)
        server.type_keys(key)
        return mark

    def arrived(mark, deadline):
        while time.monotonic() < deadline:
            server.pump(deadline - time.monotonic())
            found = server.received.find(BACKSPACE, mark)
            if found >= 0:
                return server.arrival_of(found)
        return None

    return echo_latency(keys, send, arrived)


ECHO_SERVER = """
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(listener.getsockname()[1], flush=True)
conn, _ = listener.accept()
conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
while True:
    data = conn.recv(4096)
    if not data:
        break
    conn.sendall(data)
"""


def loopback_echo(keys):
    """The same key, echoed by a plain program on 127.0.0.1."""
    echo = subprocess.Popen([sys.executable, "-c", ECHO_SERVER], stdout=subprocess.PIPE,
                            text=True)
    try:
        port = int(echo.stdout.readline())
        conn = socket.create_connection(("127.0.0.1", port))
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def send(key):
            conn.sendall(key)

        def arrived(_, deadline):
            if select.select([conn], [], [], max(0.0, deadline - time.monotonic()))[0]:
                conn.recv(4096)
                return time.monotonic()
            return None

        latencies = echo_latency(keys, send, arrived)
        conn.close()
        return latencies
    finally:
        echo.kill()
        echo.wait()


def end_door(server, door):
    # The door gives the prompt its time on the line before it reads the
    # choice, and throws away what came before: at a slow rate the abort
    # waits that long.
    settle = time.monotonic() + len(PROMPT) * BITS_PER_BYTE / server.rate
    while time.monotonic() < settle:
        server.pump(settle - time.monotonic())
    server.type_keys(b"A\r")
    deadline = time.monotonic() + END_TIMEOUT
    while door.poll() is None and time.monotonic() < deadline:
        if not server.pump(0.05):
            break
    try:
        return door.wait(max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        raise BenchError("the door did not end after the caller's abort")


def stop(process):
    if process.poll() is None:
        process.kill()
        process.wait()


class Reference:
    """A process that wakes once a second, measured beside the door."""

    def __enter__(self):
        self.process = subprocess.Popen(
            [sys.executable, "-c", "import time\nwhile True: time.sleep(1)"])
        time.sleep(0.3)
        return self

    def __exit__(self, *exc):
        stop(self.process)

    @property
    def pid(self):
        return self.process.pid


def network_scenario(args, work, on_terminal, results):
    name = "RFC 2217, on a terminal" if on_terminal else "RFC 2217, headless"
    write_setup(work, args, 2400)
    server = LineServer(args.rate)
    terminal = Terminal() if on_terminal else None
    door = start_door(args, work, {"TESSALY_COM1": f"rfc2217://127.0.0.1:{server.port}"},
                      terminal)
    try:
        server.accept(door)
        took, on_the_line, sends = wait_for_prompt(server, door)

        def still_running(timeout):
            if door.poll() is not None:
                raise BenchError("the door ended while it should wait")
            server.pump(timeout)

        with Reference() as reference:
            waiting = measure_waiting([door.pid, reference.pid], args.seconds, still_running)
            calls = count_system_calls(door.pid, args.strace_seconds)
            reference_calls = count_system_calls(reference.pid, args.strace_seconds)
        results.waiting(name, waiting[door.pid], waiting[reference.pid], calls, reference_calls)
        if not on_terminal:
            results.network(args.rate, took, on_the_line, sends)
            results.echo(door_echo(server, args.keys), loopback_echo(args.keys))
        level = end_door(server, door)
        if level != 5:
            results.note(f"{name}: the door ended with ERRORLEVEL {level}, 5 expected")
    finally:
        stop(door)
        server.close()
        if terminal:
            terminal.close()


def greeting_run(args, work, results, rate, quick_ack):
    """Greeting to menu once more: at another rate, or with the server
    acknowledging at once."""
    write_setup(work, args, 2400)
    server = LineServer(rate, quick_ack=quick_ack)
    door = start_door(args, work, {"TESSALY_COM1": f"rfc2217://127.0.0.1:{server.port}"}, None)
    try:
        server.accept(door)
        took, on_the_line, _ = wait_for_prompt(server, door)
        how = "acknowledged at once" if quick_ack else "delayed acknowledgements"
        results.row(f"greeting to menu at {rate} bits/s, loopback, {how}", f"{1000 * took:.1f} ms",
                    f"{1000 * on_the_line:.1f} ms on the line", ratio(took, on_the_line))
        end_door(server, door)
    finally:
        stop(door)
        server.close()


def tty_scenario(args, work, results):
    write_setup(work, args, 0)
    door = start_door(args, work, {"TESSALY_COM1": args.tty}, None)
    try:
        time.sleep(SETTLE + 2.5)  # the port opens, then a second's pause

        def still_running(timeout):
            if door.poll() is not None:
                raise BenchError(f"the door ended on {args.tty} (ERRORLEVEL {door.returncode})")
            time.sleep(timeout)

        with Reference() as reference:
            waiting = measure_waiting([door.pid, reference.pid], args.seconds, still_running)
            calls = count_system_calls(door.pid, args.strace_seconds)
            reference_calls = count_system_calls(reference.pid, args.strace_seconds)
        results.waiting(f"tty {args.tty}, headless", waiting[door.pid],
                        waiting[reference.pid], calls, reference_calls)
    finally:
        stop(door)


def ratio(value, reference):
    if value is None or reference is None:
        return "n/a"
    if reference <= 0:
        return "-" if value <= 0 else "inf"
    return f"{value / reference:.2f}x"


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class Results:
    def __init__(self):
        self.rows = []
        self.notes = []

    def row(self, figure, value, reference, times, unit=""):
        self.rows.append((figure, value, reference, times, unit))

    def note(self, text):
        self.notes.append(text)

    def waiting(self, name, door, reference, calls, reference_calls):
        self.row(f"CPU waiting at the menu, {name}", f"{door[0]:.4f} %",
                 f"{reference[0]:.4f} % (1 Hz process)", ratio(door[0], reference[0]))
        self.row(f"wake-ups a second, {name}", f"{door[1]:.1f}", f"{reference[1]:.1f}",
                 ratio(door[1], reference[1]))
        if calls is None:
            self.row(f"system calls a second, {name}", "n/a", "n/a", "(strace not installed)")
        else:
            self.row(f"system calls a second, {name}", f"{calls:.1f}",
                     f"{reference_calls:.1f}", ratio(calls, reference_calls))

    def network(self, rate, took, on_the_line, sends):
        self.row(f"greeting to menu at {rate} bits/s, loopback, delayed acknowledgements",
                 f"{1000 * took:.1f} ms", f"{1000 * on_the_line:.1f} ms on the line",
                 ratio(took, on_the_line))
        bursts = DIALOGUE_BURSTS + OPENING_SENDS
        self.row("sends from start-up to the menu prompt", str(sends), f"{bursts} bursts",
                 ratio(sends, bursts))

    def echo(self, door, loopback):
        got, reference = [x for x in door if x is not None], [x for x in loopback if x]
        if not got or not reference:
            self.note("echo: no echo arrived")
            return
        self.row("echo of a key, median", f"{statistics.median(got):.3f} ms",
                 f"{statistics.median(reference):.3f} ms (loopback echo)",
                 ratio(statistics.median(got), statistics.median(reference)))
        self.row("echo of a key, p99", f"{percentile(got, 0.99):.3f} ms",
                 f"{percentile(reference, 0.99):.3f} ms (loopback echo)",
                 ratio(percentile(got, 0.99), percentile(reference, 0.99)))
        if len(got) < len(door):
            self.note(f"echo: {len(door) - len(got)} of {len(door)} echoes lost")

    def show(self):
        widths = [max(len(str(row[i])) for row in self.rows) for i in range(4)]
        header = ("figure", "door", "reference", "ratio")
        widths = [max(w, len(h)) for w, h in zip(widths, header)]
        for row in [header] + [r[:4] for r in self.rows]:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)))
        for text in self.notes:
            print(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessaly", type=Path, default=REPO / "build" / "door" / "tessaly")
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="how long to measure each wait (default 10)")
    parser.add_argument("--strace-seconds", type=float, default=3.0,
                        help="how long to count system calls (default 3)")
    parser.add_argument("--keys", type=int, default=100,
                        help="how many keys to time the echo of (default 100)")
    parser.add_argument("--rate", type=int, default=115200,
                        help="the rate of the network serial port (default 115200)")
    parser.add_argument("--greeting-rates", default="2400",
                        type=lambda text: [int(rate) for rate in text.split(",")],
                        help="the rates to time greeting to menu at once more, with delayed "
                             "acknowledgements (default 2400; e.g. 300,2400,19200)")
    parser.add_argument("--tty", help="a serial device with modem lines to measure on as well")
    args = parser.parse_args()
    args.tessaly = args.tessaly.resolve()
    if not os.access(args.tessaly, os.X_OK):
        sys.exit(f"no tessaly program at {args.tessaly}: build it first")
    print(f"tessaly {args.tessaly}; network serial port on 127.0.0.1 at {args.rate} bits/s")
    results = Results()
    scenarios = [lambda work: network_scenario(args, work, False, results),
                 lambda work: greeting_run(args, work, results, args.rate, True),
                 *[lambda work, rate=rate: greeting_run(args, work, results, rate, False)
                   for rate in args.greeting_rates],
                 lambda work: network_scenario(args, work, True, results)]
    if args.tty:
        scenarios.append(lambda work: tty_scenario(args, work, results))
    else:
        results.note("tty: not measured; give --tty DEVICE (a serial port with modem lines: "
                     "the door refuses a pseudo-terminal, which has none)")
    for scenario in scenarios:
        with tempfile.TemporaryDirectory(prefix="tessaly-bench-") as scratch:
            try:
                scenario(Path(scratch))
            except BenchError as error:
                results.note(f"not measured: {error}")
    results.show()


if __name__ == "__main__":
    main()
