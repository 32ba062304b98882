"""The built tessaly run as a process: its endings before the caller is
served, each with its reason on standard error, and whole visits over an
RFC 2217 port served by the test modem: a verified one, two nodes verifying
one number against one shared phone directory at once, and a signal after
the upgrade; and a line whose server stops reading in the middle of a long
message.

Run as root, the door runs as "nobody" where file modes must bind it.

Usage: real_program_test.py TESSALY_BINARY EXAMPLES_DIR
"""

import atexit
import concurrent.futures
import json
import os
import pty
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TESSALY = test_modem = None
LINE_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform",
                           "serial", "tests", "rfc2217_test_server.py")
MENU_PROMPT = "<1,A,E>: "
NOWHERE = {"TESSALY_COM1": "/nonexistent/tty"}
NOBODY = 65534
nobodys_door = None


def exit_info(baud=2400, name=b"John Caller", data_phone=b"217-555-0142"):
    record = bytearray(476)
    struct.pack_into("<H", record, 0, baud)
    for offset, width, text in ((241, 35, name), (277, 25, b"Springfield"),
                                (303, 15, b"SECRET"), (319, 12, data_phone)):
        record[offset] = len(text)
        record[offset + 1:offset + 1 + width] = text.ljust(width, b" ")
    return bytes(record) + b"\xee" * 10


def scratch_dir(test, prefix):
    """A directory of the test's own, removed with all it holds when the
    test ends."""
    directory = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, directory)
    return directory


def copy_door_for_nobody():
    """A copy of the door that "nobody" can run wherever the build lies.

    Made before any test starts a process: while the copy is being written,
    a child forked by another test holds it open for writing, and running
    it then fails with "Text file busy"."""
    directory = tempfile.mkdtemp(prefix="tessaly-nobody-")
    atexit.register(shutil.rmtree, directory, True)
    os.chmod(directory, 0o755)
    return shutil.copy(TESSALY, directory)


def security_level(record):
    return struct.unpack_from("<H", record, 373)[0]


class Node:
    """One node's directory: its configuration, caller record and log."""

    def __init__(self, path):
        self.dir = path
        os.makedirs(path, exist_ok=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data.encode("latin-1") if isinstance(data, str) else data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def config(self, *lines):
        self.write("ts.cfg", "".join(line + "\r\n" for line in lines))

    def log_entries(self):
        lines = self.read("tessaly.log").decode("latin-1").split("\r\n")
        return [line[0] + " " + line.split(" TSLY ", 1)[1] for line in lines if " TSLY " in line]

    def start_modem(self, script, dials="", options=()):
        """The test modem for one run, set by its options; returns the
        door's environment."""
        with open(self.path("caller.json"), "w") as f:
            json.dump(script, f)
        self.modem, port = test_modem.start(self.path("modem.port"), "--script", f.name,
                                            "--dials", dials,
                                            "--transcript", self.path("caller.txt"),
                                            "--time-limit", "90", *options)
        return {"TESSALY_COM1": "rfc2217://127.0.0.1:%d" % port}

    def start_door(self, env, args=(), as_nobody=False, file_size_limit=None):
        """Starts the door; with file_size_limit, under that limit (as a
        BBS's ulimit -f), with SIGXFSZ as the BBS would leave it."""
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
        environment.update(env)
        program, user = TESSALY, {}
        if as_nobody and os.geteuid() == 0:
            program = nobodys_door
            user = {"user": NOBODY, "group": NOBODY, "extra_groups": []}
        limit = [] if file_size_limit is None else ["prlimit", "--fsize=%d" % file_size_limit, "--"]
        return subprocess.Popen([*limit, program, *args], cwd=self.dir, env=environment,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, **user)

    def run_tessaly(self, env=NOWHERE, args=(), timeout=60, as_nobody=False,
                    file_size_limit=None):
        """Runs the door to its end; returns (ERRORLEVEL, standard error)."""
        door = self.start_door(env, args, as_nobody, file_size_limit)
        _, errors = door.communicate(timeout=timeout)
        return door.returncode, errors.decode("latin-1")

    def visit(self, script, dials="", as_nobody=False, options=(), file_size_limit=None):
        level, errors = self.run_tessaly(self.start_modem(script, dials, options), timeout=90,
                                         as_nobody=as_nobody, file_size_limit=file_size_limit)
        self.modem.wait(timeout=30)
        return level, errors

    def commands(self):
        return self.read("caller.txt.commands").decode().split("\n")

    def executed(self):
        """The commands the modem executed, and the escapes it took."""
        return [command for command in self.commands() if command]

    def stop_modem(self):
        if getattr(self, "modem", None):
            self.modem.kill()
            self.modem.wait()


class Door(unittest.TestCase, Node):
    def setUp(self):
        Node.__init__(self, scratch_dir(self, "tessaly-real-"))
        self.addCleanup(self.stop_modem)

    def run_door(self, args=(), env=NOWHERE, timeout=60):
        return self.run_tessaly(env, args, timeout)[0]

    def run_visit(self, script, dials=""):
        return self.visit(script, dials)[0]


class EndingsBeforeTheCaller(Door):
    def test_two_words_end_with_13_after_three_seconds(self):
        started = time.monotonic()
        self.assertEqual(self.run_door(["a.cfg", "b.cfg"]), 13)
        self.assertGreater(time.monotonic() - started, 2.5)

    def test_missing_configuration_ends_with_1(self):
        self.assertEqual(self.run_door(), 1)
        self.assertEqual(os.listdir(self.dir), [])

    def test_configuration_without_sysopname_ends_with_3(self):
        self.config("LOGPATH tessaly.log")
        self.assertEqual(self.run_door(), 3)
        self.assertEqual(self.log_entries(), ["! ABORTED - ", "  ERROR: SysopName missing in ts.cfg"])

    def test_flag_line_before_exitinfopath_reads_the_default_file(self):
        self.write("caller.bbs", exit_info())
        self.config("SYSOPNAME Sam", "AFLAG XXXXXXXX", "EXITINFOPATH caller.bbs")
        self.assertEqual(self.run_door(), 1)

    def test_port_pointing_at_nothing_ends_with_6(self):
        self.write("exitinfo.bbs", exit_info())
        self.config("SYSOPNAME Sam", "LOGPATH tessaly.log")
        level, errors = self.run_tessaly(env={"TESSALY_COM1": "rfc2217://127.0.0.1:1"})
        self.assertEqual(level, 6)
        self.assertEqual(self.log_entries(), ["! ABORTED - ", "  ERROR: NO FOSSIL"])
        self.assertRegex(errors, r"^tessaly: COM1: rfc2217://127\.0\.0\.1:1: .+\n$")

    def test_a_stall_limit_that_is_not_a_number_of_seconds_is_noted(self):
        self.write("exitinfo.bbs", exit_info())
        self.config("SYSOPNAME Sam")
        level, errors = self.run_tessaly(env={"TESSALY_COM1": "rfc2217://127.0.0.1:1",
                                              "TESSALY_STALL_LIMIT": "2s"})
        self.assertEqual(level, 6)
        self.assertIn("tessaly: TESSALY_STALL_LIMIT 2s: not a whole number of seconds from 1 "
                      "to 3600; 60 taken\n", errors)


# The configuration of the nodes below; the caller record is written by
# the table's rows.
NODE_CONFIG = ("SYSOPNAME Sam", "USERTIMEOUT 30", "QUICKPHONE DATAPHONE", "AREACODE 217",
               "MAXATTEMPTS 1", "MODEMTIMEOUT 10", "MODEMRESET NOATZ", "MODEMINIT ATZ|",
               "SLOWMODEM OFF", "DIALPREFIX ATDT", "LOGPATH tessaly.log", "USERDIR phone.dir",
               "BADNUMBER bad.num", "SECLEVEL 20")
TO_THE_CALL = [["<1,A,E>: ", "1\r"], ["<Y/N>", "n\r"], ["Press <ENTER>.", "\r"]]
ABORT_REPORT = ["! ABORTED - ", "  ERROR: "]


class EndingsWithAReason(Door):
    """Every ending the sysop must mend stops the run before anyone is
    called and says on standard error what failed, the path tried and
    why."""

    def row(self, name, prepare, level, reason, log, script=TO_THE_CALL, port=True):
        node = Node(os.path.join(self.dir, name))
        self.addCleanup(node.stop_modem)
        node.write("exitinfo.bbs", exit_info())
        node.config(*NODE_CONFIG)
        node.write("bad.num", "")
        prepare(node)
        if os.geteuid() == 0:
            os.chmod(self.dir, 0o755)
            os.chmod(node.dir, 0o777)
            if os.path.exists(node.path("exitinfo.bbs")) and "not writable" not in name:
                os.chmod(node.path("exitinfo.bbs"), 0o666)
        return name, node, level, reason, log, script, port

    def test_each_ending_with_its_level_and_reason_and_no_dial(self):
        rows = [
            self.row("short record", lambda n: n.write("exitinfo.bbs", b"\0" * 10), 1,
                     "EXITINFOPATH exitinfo.bbs: holds 10 bytes, too few for a caller record "
                     "(476 or more) (tried exitinfo.bbs)", ABORT_REPORT[:1] + [
                         "  ERROR: exitinfo.bbs"]),
            self.row("empty record", lambda n: n.write("exitinfo.bbs", b""), 1,
                     "EXITINFOPATH exitinfo.bbs: holds 0 bytes, too few for a caller record "
                     "(476 or more) (tried exitinfo.bbs)", ABORT_REPORT[:1] + [
                         "  ERROR: exitinfo.bbs"]),
            self.row("cut 2.x record", lambda n: n.write("exitinfo.bbs", b"\0" * 2000), 1,
                     "EXITINFOPATH exitinfo.bbs: holds 2000 bytes: more than a RemoteAccess 1.x "
                     "record (476 to 1024), fewer than a 2.x one (2363 or more), so likely a 2.x "
                     "record cut short (tried exitinfo.bbs)", ABORT_REPORT[:1] + [
                         "  ERROR: exitinfo.bbs"]),
            self.row("missing record", lambda n: os.remove(n.path("exitinfo.bbs")), 1,
                     "EXITINFOPATH exitinfo.bbs: no such file or directory (tried exitinfo.bbs)",
                     ABORT_REPORT[:1] + ["  ERROR: exitinfo.bbs"]),
            self.row("record not writable", lambda n: os.chmod(n.path("exitinfo.bbs"), 0o444), 1,
                     "EXITINFOPATH exitinfo.bbs: cannot be opened for writing: permission denied "
                     "(tried exitinfo.bbs)", ABORT_REPORT[:1] + ["  ERROR: exitinfo.bbs"]),
            self.row("missing USERDIR directory",
                     lambda n: n.config(*NODE_CONFIG, "USERDIR nodir\\phone.dir"), 1,
                     "USERDIR nodir\\phone.dir: no such file or directory (tried nodir/phone.dir)",
                     ABORT_REPORT[:1] + ["  ERROR: nodir\\phone.dir"]),
            self.row("unreadable BADNUMBER", lambda n: os.chmod(n.path("bad.num"), 0), 1,
                     "BADNUMBER bad.num: permission denied (tried bad.num)",
                     ABORT_REPORT[:1] + ["  ERROR: bad.num"]),
            self.row("BADNUMBER a FIFO",
                     lambda n: (os.remove(n.path("bad.num")), os.mkfifo(n.path("bad.num"))), 1,
                     "BADNUMBER bad.num: a FIFO, not a regular file (tried bad.num)",
                     ABORT_REPORT[:1] + ["  ERROR: bad.num"]),
            # A log that cannot be written costs only its lines, and says so.
            self.row("LOGPATH a FIFO", lambda n: os.mkfifo(n.path("tessaly.log")), 5,
                     "LOGPATH tessaly.log: a FIFO, not a regular file (tried tessaly.log), "
                     "1 log line lost", None, script=[["<1,A,E>: ", "a\r"]]),
            self.row("missing configuration", lambda n: os.remove(n.path("ts.cfg")), 1,
                     "configuration ts.cfg: no such file or directory (tried ts.cfg)", None,
                     port=False),
            # A value the door cannot use ends the run at its line, before
            # anything is sent to the line; no log line ([]).
            self.row("100 KB DIALPREFIX",
                     lambda n: n.config(*NODE_CONFIG, "DIALPREFIX ATDT" + "," * 102400), 1,
                     "ts.cfg line 15: DIALPREFIX holds a value of 102404 characters; the door "
                     "takes at most 255", [], port=False),
            self.row("WAITTIME beyond", lambda n: n.config(*NODE_CONFIG, "WAITTIME 32768"), 1,
                     "ts.cfg line 15: WAITTIME holds more seconds than the door can hold (32767 "
                     "at most)", [], port=False),
            self.row("no SYSOPNAME", lambda n: n.config("LOGPATH tessaly.log"), 3,
                     "ts.cfg has no SYSOPNAME, or an empty one (read ts.cfg)",
                     ["! ABORTED - ", "  ERROR: SysopName missing in ts.cfg"], port=False),
        ]

        def run(row):
            name, node, _, _, _, script, port = row
            if not port:
                return node.run_tessaly(as_nobody=True)
            return node.visit(script, as_nobody=True)

        with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
            results = list(pool.map(run, rows))
        for (name, node, level, reason, log, _, port), (got, errors) in zip(rows, results):
            with self.subTest(name):
                self.assertEqual((got, errors), (level, "tessaly: " + reason + "\n"))
                if log == []:
                    self.assertFalse(os.path.exists(node.path("tessaly.log")))
                elif log is not None:
                    self.assertEqual(node.log_entries(), log)
                if port:
                    self.assertFalse([c for c in node.commands() if c.startswith("ATD")])

    def test_a_pseudo_terminal_cannot_carry_a_call_back(self):
        self.write("exitinfo.bbs", exit_info())
        self.config("SYSOPNAME Sam", "LOGPATH tessaly.log")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        path = os.ttyname(slave)
        level, told = self.run_tessaly(env={"TESSALY_COM1": path})
        self.assertEqual(level, 6)
        self.assertEqual(self.log_entries(), ["! ABORTED - ", "  ERROR: NO FOSSIL"])
        self.assertIn("tessaly: COM1: " + path + ": has no modem control lines (carrier detect, "
                      "DTR); a call-back cannot be verified on it\n", told)

    def test_a_line_another_program_holds_with_flock_is_refused(self):
        # As picocom and tio hold a line; the holder is no ancestor of the
        # door's.
        self.write("exitinfo.bbs", exit_info())
        self.config("SYSOPNAME Sam")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        path = os.ttyname(slave)
        holder = subprocess.Popen(
            [sys.executable, "-c", "import fcntl, os, sys, time\n"
             "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
             "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
             "print('held', flush=True)\n"
             "time.sleep(60)\n", path], stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "held\n")
        level, told = self.run_tessaly(env={"TESSALY_COM1": path})
        self.assertEqual(level, 6)
        self.assertIn("tessaly: COM1: %s is in use by process %d (it holds the device with flock)\n"
                      % (path, holder.pid), told)


class VisitsOverTheNetwork(Door):

    def test_the_caller_receives_the_greeting(self):
        self.write("exitinfo.bbs", exit_info())
        self.config("SYSOPNAME Sam", "USERTIMEOUT 30", "QUICKPHONE DATAPHONE")
        self.assertEqual(self.run_visit([["<1,A,E>: ", "a\r"]]), 5)
        self.assertTrue(self.read("caller.txt").startswith(b"\r\nTessaly 1.25R \r\n\r\n"))

    def test_a_local_caller_with_nobody_at_the_keyboard_ends_by_inactivity(self):
        self.write("exitinfo.bbs", exit_info(baud=0))
        self.config("SYSOPNAME Sam", "USERTIMEOUT 2", "QUICKPHONE DATAPHONE",
                    "LOGPATH tessaly.log")
        self.assertEqual(self.run_visit([]), 8)
        self.assertEqual(self.log_entries(), ["  Inactivity - John Caller"])

    def test_a_verified_visit(self):
        self.write("exitinfo.bbs", exit_info())
        self.write("valid.txt", "Welcome!\r\n")
        self.config("SYSOPNAME Sam", "USERTIMEOUT 30", "QUICKPHONE DATAPHONE", "AREACODE 217",
                    "MAXATTEMPTS 2", "MODEMTIMEOUT 10", "MODEMRESET NOATZ", "MODEMINIT ATZ|",
                    "SLOWMODEM OFF", "DIALPREFIX ATDT", "LOGPATH tessaly.log", "USERDIR phone.dir",
                    "VALIDGOODBYE valid.txt", "SECLEVEL 20")
        script = [["<1,A,E>: ", "1\r"], ["<Y/N>", "n\r"], ["Press <ENTER>.", "\r"],
                  ["password carefully: ", "secret\r"]]
        self.assertEqual(self.run_visit(script, "busy,connect"), 0)
        self.assertEqual(self.log_entries(), ["+ User Validated - John Caller at 5550142"])
        self.assertEqual(security_level(self.read("exitinfo.bbs")), 20)
        self.assertEqual(self.read("phone.dir")[:12], b"2175550142  ")
        self.assertEqual(self.commands().count("ATDT5550142"), 2)

    def test_two_nodes_verifying_one_number_store_it_once(self):
        os.mkdir(os.path.join(self.dir, "shared"))
        shared = os.path.join(self.dir, "shared", "phone.dir")
        nodes = [Node(os.path.join(self.dir, name)) for name in ("node1", "node2")]
        doors = []
        for node in nodes:
            node.write("exitinfo.bbs", exit_info())
            node.write("valid.txt", "Welcome!\r\n")
            node.config(*NODE_CONFIG, "VALIDGOODBYE valid.txt", "USERDIR " + shared)
            env = node.start_modem(TO_THE_CALL + [["password carefully: ", "secret\r"]],
                                   "connect")
            doors.append(node.start_door(env))
        for node in nodes:
            self.addCleanup(node.stop_modem)
        levels = [(door.communicate(timeout=90), door.returncode)[1] for door in doors]
        for node in nodes:
            node.modem.wait(timeout=30)
        self.assertEqual(sorted(levels), [0, 4])
        with open(shared, "rb") as f:
            directory = f.read()
        self.assertEqual(len(directory), 60)
        self.assertEqual(directory[:12], b"2175550142  ")
        verified, duplicate = nodes if levels[0] == 0 else reversed(nodes)
        self.assertEqual(security_level(verified.read("exitinfo.bbs")), 20)
        self.assertEqual(security_level(duplicate.read("exitinfo.bbs")), 0)
        self.assertEqual(duplicate.log_entries()[-1][:14], "# Phone Dupe -")

    def test_a_signal_after_the_upgrade_finds_the_number_stored(self):
        self.write("exitinfo.bbs", exit_info())
        self.write("valid.txt", "Welcome!\r\n")
        self.config(*NODE_CONFIG, "VALIDGOODBYE valid.txt", "HITANYKEY YES")
        env = self.start_modem(TO_THE_CALL + [["password carefully: ", "secret\r"]], "connect")
        door = self.start_door(env)
        deadline = time.monotonic() + 60
        while security_level(self.read("exitinfo.bbs")) != 20 and time.monotonic() < deadline:
            time.sleep(0.01)
        door.send_signal(signal.SIGTERM)
        door.communicate(timeout=30)
        self.assertEqual(door.returncode, -signal.SIGTERM)
        self.assertEqual(security_level(self.read("exitinfo.bbs")), 20)
        self.assertEqual(self.read("phone.dir")[:12], b"2175550142  ")


class AFileSizeLimit(Door):
    """A file-size limit (a ulimit the BBS set) met in the middle of a
    directory record, a log line and a bad-number entry is a full disk:
    the file stays whole as it was, standard error says why, and the run
    ends as it does when that store fails."""

    def test_each_file_stays_whole_and_the_reason_is_told(self):
        old_lines = "".join("  01 Jan 00:00:%02d TSLY old line %02d\r\n" % (i % 60, i)
                            for i in range(80))
        records = b"".join(b"31255501%02d  " % i + bytes(48) for i in range(100))
        entries = "".join("31255502%02d\r\n" % i for i in range(100))
        too_large = "file too large: the file-size limit (ulimit -f) is reached, taken as a full disk"
        verified = TO_THE_CALL + [["password carefully: ", "secret\r"]]
        rows = [
            # The record is stored before the upgrade: the caller stays as
            # they were.
            ("directory record", "phone.dir", records, len(records) + 16, verified, "connect", 1,
             "USERDIR phone.dir: %s (tried phone.dir)" % too_large, 0),
            ("log line", "tessaly.log", old_lines, len(old_lines) + 20, verified, "connect", 0,
             "LOGPATH tessaly.log: %s (tried tessaly.log), 1 log line lost" % too_large, 20),
            ("bad-number entry", "bad.num", entries, len(entries) + 5, TO_THE_CALL, "voice", 10,
             "BADNUMBER bad.num: %s (tried bad.num): 2175550142 was not locked out" % too_large,
             0),
        ]

        def run(row):
            name, file_name, content, limit, script, dials = row[:6]
            node = Node(os.path.join(self.dir, name.replace(" ", "-")))
            self.addCleanup(node.stop_modem)
            node.write("exitinfo.bbs", exit_info())
            node.write("valid.txt", "Welcome!\r\n")
            node.config(*NODE_CONFIG, "VALIDGOODBYE valid.txt")
            node.write(file_name, content)
            return node, node.visit(script, dials, file_size_limit=limit)

        with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
            results = list(pool.map(run, rows))
        for row, (node, (level, errors)) in zip(rows, results):
            name, file_name, content, _, _, _, expected_level, reason, security = row
            with self.subTest(name):
                self.assertEqual((level, errors), (expected_level, "tessaly: " + reason + "\n"))
                expected = content.encode("latin-1") if isinstance(content, str) else content
                self.assertEqual(node.read(file_name), expected)
                self.assertEqual(security_level(node.read("exitinfo.bbs")), security)


class LineServer:
    """The RFC 2217 test server of the line tests, the caller online: told
    what to do on its stdin, telling what it received on its stdout."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, LINE_SERVER], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.port = self.process.stdout.readline().split()[1]
        self.command("carrier 1")
        self.received = b""

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, text, then_event):
        """Reads the server's events until the door has sent text, then
        until the event."""
        event = None
        while text not in self.received or event != then_event:
            event = self.process.stdout.readline().strip()
            if not event:
                raise AssertionError("the server ended before %r and %r" % (text, then_event))
            if event.startswith("data "):
                self.received += bytes.fromhex(event[5:])

    def stop(self):
        self.process.stdin.close()
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


class ALineThatStops(Door):
    """A server that stops reading while the door sends a long message (the
    long-distance goodbye file): the door gives the line up at its stall
    limit, here two seconds, and ends the visit at once, whether the
    message got stuck on its way into the line (100 KB) or was all taken
    and never drained (8 KB)."""

    def test_a_long_message_ends_the_run_soon_after_the_stall_limit(self):
        for size in (100000, 8000):
            with self.subTest(size=size):
                node = Node(os.path.join(self.dir, str(size)))
                node.write("exitinfo.bbs", exit_info())
                node.write("ld.txt", ("x" * 78 + "\r\n") * (size // 80))
                node.config(*NODE_CONFIG, "LONGDISTANCE NOLDCALL", "LDGOODBYE ld.txt")
                server = LineServer()
                self.addCleanup(server.stop)
                door = node.start_door({"TESSALY_COM1": "rfc2217://127.0.0.1:" + server.port,
                                        "TESSALY_STALL_LIMIT": "2"})
                self.addCleanup(door.kill)
                # The caller types once each input has thrown away what
                # came before.
                server.wait_for(MENU_PROMPT.encode(), "purge")
                server.command("send " + b"1\r".hex())
                server.wait_for(b"<Y/N>", "purge")
                server.command("stall")
                server.command("send " + b"y\r".hex())
                stalled = time.monotonic()
                _, errors = door.communicate(timeout=60)
                self.assertLess(time.monotonic() - stalled, 15)
                self.assertEqual(door.returncode, 7)
                self.assertEqual([entry[:30] for entry in node.log_entries()],
                                 ["  Long Distance - John Caller "])
                self.assertEqual(errors.decode(), "tessaly: COM1: rfc2217://127.0.0.1:%s: took no "
                                 "byte and sent nothing for 2 seconds; taken as lost\n"
                                 % server.port)


def take_programs(tessaly, examples):
    """The door under test and the examples directory with its test modem."""
    global TESSALY, test_modem
    TESSALY = tessaly
    sys.path.insert(0, examples)
    import test_modem


if __name__ == "__main__":
    take_programs(sys.argv[1], sys.argv[2])
    if os.geteuid() == 0:
        nobodys_door = copy_door_for_nobody()
    unittest.main(argv=sys.argv[:1], verbosity=2)
