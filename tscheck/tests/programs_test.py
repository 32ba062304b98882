"""The built programs as a sysop runs them: --help and --version on all
three, and tscheck on the example set-up and on ports that do not work.

Usage: programs_test.py TSCHECK TESSALY DIRSCRUB EXAMPLES_DIR
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TSCHECK = TESSALY = DIRSCRUB = EXAMPLES = None


class Node(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tscheck-")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_program(self, program, args=(), env=None, timeout=60):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
        environment.update(env or {})
        return subprocess.run([program, *args], cwd=self.dir, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)

    def set_up_example(self):
        for name in ("ts.cfg", "valid.txt", "invalid.txt", "ldgoodbye.txt"):
            shutil.copy(os.path.join(EXAMPLES, name), self.dir)
        subprocess.run([sys.executable, os.path.join(EXAMPLES, "make_exitinfo.py"),
                        os.path.join(self.dir, "exitinfo.bbs")], check=True)

    def check(self, port_setting, timeout=60):
        return self.run_program(TSCHECK, env={"TESSALY_COM1": port_setting}, timeout=timeout)

    def reports(self, result, kind):
        return [line for line in result.stdout.splitlines() if f": {kind}: " in line]


class InfoRequests(Node):
    def test_help_and_version_go_to_standard_output(self):
        for program in (TESSALY, DIRSCRUB, TSCHECK):
            name = os.path.basename(program)
            for help_word, version_word in (("--help", "--version"), ("-h", "-V")):
                with self.subTest(name, word=help_word):
                    result = self.run_program(program, [help_word])
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    self.assertTrue(result.stdout.startswith("Usage: " + name), result.stdout)
                    result = self.run_program(program, [version_word])
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (0, name + " (Tessaly) 1.25R\n", ""))
                    self.assertEqual(os.listdir(self.dir), [])

    def test_the_command_line_table(self):
        unread = "no such file or directory (tried --HELPME)"
        cases = [
            # program, arguments, exit status, standard output, standard error
            (TESSALY, ["--helpme"], 13, "",
             "tessaly: unknown option --helpme\nUsage: tessaly [CONFIG]\n"),
            (TSCHECK, ["--helpme"], 2, "",
             "tscheck: unknown option --helpme\nUsage: tscheck [--no-port | --modem] [CONFIG]\n"),
            (TESSALY, ["a", "b"], 13, "",
             "tessaly: more than one word on the command line (a b): the door takes one, "
             "the configuration file's name\n"),
            (TSCHECK, ["a.cfg", "b.cfg"], 2, "",
             "tscheck: more than one configuration file named\n"
             "Usage: tscheck [--no-port | --modem] [CONFIG]\n"),
            (TSCHECK, ["--no-port", "--modem"], 2, "",
             "tscheck: --modem talks over the line that --no-port leaves alone\n"
             "Usage: tscheck [--no-port | --modem] [CONFIG]\n"),
            # "--" ends the options: what follows is the configuration's name.
            (TESSALY, ["--", "--helpme"], 1, "",
             "tessaly: configuration --HELPME: " + unread + "\n"),
            (TSCHECK, ["--", "--helpme"], 1,
             "--helpme: error: cannot be read: " + unread +
             ": the door ends every run with ERRORLEVEL 1\n", ""),
        ]
        for program, args, status, stdout, stderr in cases:
            with self.subTest(os.path.basename(program), args=args):
                result = self.run_program(program, args, env={})
                self.assertEqual((result.returncode, result.stderr), (status, stderr))
                if program == TSCHECK:
                    self.assertEqual(result.stdout, stdout)
                self.assertEqual(os.listdir(self.dir), [])

    def test_dirscrub_still_ignores_other_words(self):
        result = self.run_program(DIRSCRUB, ["--helpme"])
        self.assertEqual(result.returncode, 0)
        self.assertIn("Could not open TS.CFG - aborting run.", result.stdout)


class TheExampleSetUp(Node):
    def test_passes_with_the_test_modem_on_the_port(self):
        self.set_up_example()
        modem, port = test_modem.start(os.path.join(self.dir, "modem.port"), "--time-limit", "30")
        self.addCleanup(modem.kill)
        setting = f"rfc2217://127.0.0.1:{port}"
        result = self.check(setting)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(self.reports(result, "error") + self.reports(result, "warning"), [])
        self.assertEqual(self.reports(result, "note"),
                         ["ts.cfg:11: note: PORT 0 is COM1: TESSALY_COM1=" + setting,
                          "ts.cfg:11: note: COM1 opens; carrier detect is on",
                          'ts.cfg:55: note: EXITINFOPATH "exitinfo.bbs": read as the 476-byte '
                          "RemoteAccess 1.x record"])
        self.assertEqual(result.stdout.splitlines()[-1], "ts.cfg: no errors, no warnings")
        modem.wait(timeout=30)


    def test_modem_sends_nothing_into_a_call(self):
        # The test modem starts online, a caller connected, as the BBS
        # leaves the line when it runs the door.
        self.set_up_example()
        transcript = os.path.join(self.dir, "caller.txt")
        modem, port = test_modem.start(os.path.join(self.dir, "modem.port"), "--time-limit", "30",
                                       "--transcript", transcript)
        self.addCleanup(modem.kill)
        result = self.run_program(TSCHECK, ["--modem"],
                                  env={"TESSALY_COM1": f"rfc2217://127.0.0.1:{port}"})
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(self.reports(result, "warning"),
                         ["ts.cfg:11: warning: COM1: carrier detect is on: a call may be up, so "
                          "nothing was sent to the modem (a modem that holds carrier detect on, "
                          "&C0, refuses every call-back too)"])
        modem.wait(timeout=30)
        if os.path.exists(transcript):
            with open(transcript, "rb") as f:
                self.assertEqual(f.read(), b"", "what the caller received")

    def test_no_port_checks_the_rest_and_leaves_the_line_alone(self):
        self.set_up_example()
        result = self.run_program(TSCHECK, ["--no-port"])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(self.reports(result, "note")[:2],
                         ["ts.cfg:11: note: PORT 0 is COM1: TESSALY_COM1 is not set, so the "
                          "line is /dev/ttyS0",
                          "ts.cfg:11: note: COM1 is left alone (--no-port): the line is not "
                          "opened"])


    def rewrite_config(self, change):
        path = os.path.join(self.dir, "ts.cfg")
        with open(path, "rb") as config:
            text = config.read()
        with open(path, "wb") as config:
            config.write(change(text))

    def test_read_as_the_door_reads_it(self):
        self.set_up_example()
        # Old Mac line endings: the door reads the file the same.
        self.rewrite_config(lambda text: text.replace(b"\r\n", b"\r").replace(b"\n", b"\r"))
        result = self.run_program(TSCHECK, ["--no-port"])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout.splitlines()[-1], "ts.cfg: no errors, no warnings")
        # A tab after NOLDCALL is part of the value for the door.
        self.rewrite_config(lambda text: text.replace(b"LONGDISTANCE LDCALL",
                                                      b"LONGDISTANCE NOLDCALL\t"))
        result = self.run_program(TSCHECK, ["--no-port"])
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(self.reports(result, "error"),
                         ['ts.cfg:16: error: LONGDISTANCE "NOLDCALL<TAB>": a tab after NOLDCALL '
                          "belongs to the value, so it is not NOLDCALL and long-distance "
                          "call-backs are not refused"])


class PortsThatDoNotWork(Node):
    def setUp(self):
        super().setUp()
        self.set_up_example()

    def assert_port_error(self, result, text):
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(self.reports(result, "error"),
                         ["ts.cfg:11: error: COM1 does not open: " + text + "; the door would "
                          "end with \"Tessaly could not Initialize FOSSIL driver.\" "
                          "(ERRORLEVEL 6)"])

    def test_a_refused_connection(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        setting = f"rfc2217://127.0.0.1:{port}"
        self.assert_port_error(self.check(setting), setting + ": Connection refused")

    def test_a_server_that_never_answers_is_given_up_in_bounded_time(self):
        server = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(server.close)
        accepted = []
        threading.Thread(target=lambda: accepted.append(server.accept()[0]), daemon=True).start()
        self.addCleanup(lambda: [connection.close() for connection in accepted])
        setting = f"rfc2217://127.0.0.1:{server.getsockname()[1]}"
        started = time.monotonic()
        result = self.check(setting, timeout=30)
        self.assertLess(time.monotonic() - started, 20)
        self.assert_port_error(
            result, setting + ": the server did not take the COM-PORT option of RFC 2217")

    def test_a_device_that_is_not_there(self):
        self.assert_port_error(self.check("/nonexistent/ttyUSB0"),
                               "/nonexistent/ttyUSB0: No such file or directory")


if __name__ == "__main__":
    TSCHECK, TESSALY, DIRSCRUB, EXAMPLES = sys.argv[1:5]
    sys.path.insert(0, EXAMPLES)
    import test_modem
    unittest.main(argv=sys.argv[:1], verbosity=2)
