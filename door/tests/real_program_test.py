"""The built tessaly run as a process: its endings before the caller is
served, and whole visits over an RFC 2217 port served by the test modem.

Usage: real_program_test.py TESSALY_BINARY EXAMPLES_DIR
"""

import json
import os
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TESSALY = EXAMPLES = None
NOWHERE = {"TESSALY_COM1": "/nonexistent/tty"}


def exit_info(baud=2400):
    record = bytearray(476)
    struct.pack_into("<H", record, 0, baud)
    for offset, width, text in ((241, 35, b"John Caller"), (277, 25, b"Springfield"),
                                (303, 15, b"SECRET"), (319, 12, b"217-555-0142")):
        record[offset] = len(text)
        record[offset + 1:offset + 1 + width] = text.ljust(width, b" ")
    return bytes(record) + b"\xee" * 10


class Door(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessaly-real-")
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data.encode("latin-1") if isinstance(data, str) else data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def config(self, *lines):
        self.write("ts.cfg", "".join(line + "\r\n" for line in lines))

    def run_door(self, args=(), env=NOWHERE, timeout=60, told=False):
        """The ERRORLEVEL; with told, also what the door wrote on stderr."""
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
        environment.update(env)
        done = subprocess.run([TESSALY, *args], cwd=self.dir, env=environment,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE if told else subprocess.DEVNULL,
                              timeout=timeout)
        return (done.returncode, done.stderr.decode()) if told else done.returncode

    def log_entries(self):
        lines = self.read("tessaly.log").decode("latin-1").split("\r\n")
        return [line[0] + " " + line.split(" TSLY ", 1)[1] for line in lines if " TSLY " in line]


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
        self.assertEqual(self.run_door(env={"TESSALY_COM1": "rfc2217://127.0.0.1:1"}), 6)
        self.assertEqual(self.log_entries(), ["! ABORTED - ", "  ERROR: NO FOSSIL"])

    def test_a_pseudo_terminal_cannot_carry_a_call_back(self):
        self.write("exitinfo.bbs", exit_info())
        self.config("SYSOPNAME Sam", "LOGPATH tessaly.log")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        path = os.ttyname(slave)
        level, told = self.run_door(env={"TESSALY_COM1": path}, told=True)
        self.assertEqual(level, 6)
        self.assertEqual(self.log_entries(), ["! ABORTED - ", "  ERROR: NO FOSSIL"])
        self.assertIn("tessaly: COM1: " + path + ": has no modem control lines (carrier detect, "
                      "DTR); a call-back cannot be verified on it\n", told)


class VisitsOverTheNetwork(Door):
    def run_visit(self, script, dials=""):
        with open(os.path.join(self.dir, "caller.json"), "w") as f:
            json.dump(script, f)
        port_file = os.path.join(self.dir, "modem.port")
        modem = subprocess.Popen([sys.executable, os.path.join(EXAMPLES, "test_modem.py"),
                                  "--port-file", port_file, "--script", f.name, "--dials", dials,
                                  "--transcript", os.path.join(self.dir, "caller.txt"),
                                  "--time-limit", "90"])
        self.addCleanup(modem.kill)
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        with open(port_file) as f:
            port = f.read()
        level = self.run_door(env={"TESSALY_COM1": "rfc2217://127.0.0.1:" + port}, timeout=90)
        modem.wait(timeout=30)
        return level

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
        self.assertEqual(struct.unpack_from("<H", self.read("exitinfo.bbs"), 373)[0], 20)
        self.assertEqual(self.read("phone.dir")[:12], b"2175550142  ")
        commands = self.read("caller.txt.commands").decode().split("\n")
        self.assertEqual(commands.count("ATDT5550142"), 2)


if __name__ == "__main__":
    TESSALY, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
