"""The built tessaly on lines that are alive however slow, and on servers
that stop, over the RFC 2217 test modem with a short stall limit: a slow
line takes a text several times the limit long whole; a server frozen
(SIGSTOP, its kernel still acknowledging) at any moment of the visit ends
the run as a lost carrier soon after the limit, says why and leaves whole
files; and the last text before each DTR drop, and the visit's last text,
arrive whole through a relay that batches.

Usage: live_line_test.py TESSALY_BINARY EXAMPLES_DIR
"""

import concurrent.futures
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_program_test as real  # noqa: E402
from real_program_test import NODE_CONFIG, TO_THE_CALL, Node, exit_info, scratch_dir  # noqa: E402

STALL_LIMIT = 2
# What a frozen server may take beyond the limit: the quiet before it is
# asked, and a hang-up's or a drain's step under way.
A_FEW_SECONDS = 4
GOODBYE = "".join("Welcome, line %d of the goodbye.\r\n" % n for n in range(1, 6))
CONFIG = NODE_CONFIG + ("VALIDGOODBYE valid.txt", "OFFHOOK ATH1|", "ONHOOK ATH0|",
                        "LDGOODBYE ld.txt", "LONGDISTANCE NOLDCALL")
VERIFIED = TO_THE_CALL + [["password carefully: ", "secret\r"]]
LONG_DISTANCE = [["<1,A,E>: ", "1\r"], ["<Y/N>", "y\r"]]
DIAL = "ATDT5550142"


class Visit(Node):
    """One node's visit, run beside the others; notes when the test modem
    froze, if it did."""

    def __init__(self, test, name, script, options=(), files=None):
        Node.__init__(self, os.path.join(test.dir, name))
        test.addCleanup(self.stop_modem)
        self.name, self.script, self.options = name, script, options
        self.write("exitinfo.bbs", exit_info())
        self.write("valid.txt", GOODBYE)
        for file, text in (files or {}).items():
            self.write(file, text)
        self.config(*CONFIG)
        self.frozen_at = None

    def run(self):
        env = self.start_modem(self.script, "connect", self.options)
        env["TESSALY_STALL_LIMIT"] = str(STALL_LIMIT)
        door = self.start_door(env)
        watch = threading.Thread(target=self.watch_for_freeze, args=(door,))
        watch.start()
        _, errors = door.communicate(timeout=120)
        self.ended_at = time.monotonic()
        watch.join()
        self.level, self.errors = door.returncode, errors.decode("latin-1")
        if self.frozen_at is None:
            self.modem.wait(timeout=30)
            self.heard = self.read("caller.txt")
        return self

    def watch_for_freeze(self, door):
        while self.frozen_at is None and door.poll() is None:
            with open("/proc/%d/stat" % self.modem.pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "T":
                    self.frozen_at = time.monotonic()
            time.sleep(0.02)


class LiveLine(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self, "tessaly-live-")

    def run_visits(self, visits):
        with concurrent.futures.ThreadPoolExecutor(len(visits)) as pool:
            return list(pool.map(Visit.run, visits))

    def assert_files_whole(self, visit):
        self.assertEqual(len(visit.read("exitinfo.bbs")), len(exit_info()))
        self.assertTrue(visit.read("tessaly.log").endswith(b"\r\n"))
        if os.path.exists(visit.path("phone.dir")):
            self.assertEqual(len(visit.read("phone.dir")) % 60, 0)


class SlowLines(LiveLine):
    def test_a_text_several_times_the_stall_limit_long_arrives_whole(self):
        visits = []
        for rate in (300, 2400):
            # Four times the limit on the line at the rate.
            text = "".join("%-68d\r\n" % n for n in range(rate * STALL_LIMIT * 4 // 10 // 70))
            visits.append(Visit(self, str(rate), LONG_DISTANCE, ("--rate", str(rate)),
                                {"ld.txt": text}))
        for visit in self.run_visits(visits):
            with self.subTest(visit.name):
                self.assertEqual((visit.level, visit.errors), (7, ""))
                self.assertTrue(visit.heard.endswith(visit.read("ld.txt")))


class FrozenServers(LiveLine):
    def test_a_frozen_server_is_a_lost_line_soon_after_the_stall_limit(self):
        moments = {"greeting": "Tessaly 1.25R", "menu": "<1,A,E>: ", "hang-up": "hangup",
                   "dial wait": "dial", "password": "password carefully: ",
                   "goodbye": "line 3 of the goodbye"}
        visits = [Visit(self, name, VERIFIED, ("--freeze-at", moment))
                  for name, moment in moments.items()]
        for visit in self.run_visits(visits):
            with self.subTest(visit.name):
                self.assertIsNotNone(visit.frozen_at, "the modem never froze")
                self.assertEqual(visit.level, 9)
                self.assertLess(visit.ended_at - visit.frozen_at, STALL_LIMIT + A_FEW_SECONDS)
                # A stopped server that something else ended meanwhile
                # resets the connection instead; either way the reason
                # names the server.
                self.assertRegex(visit.errors, r"^tessaly: COM1: rfc2217://127\.0\.0\.1:\d+: "
                                 r"(the server did not answer for 2 seconds; taken as lost|"
                                 r"the connection was lost \(Connection reset by peer\))\n")
                self.assertIn("! Lost Carrier John Caller", visit.log_entries()[-1])
                self.assert_files_whole(visit)


class LastWords(LiveLine):
    """Through a relay that holds what crossed the line a while (the test
    modem set to batch), behind a server that reports its line state, and
    one that delays its acknowledgements: every modem string crossed whole
    before DTR dropped after it, and the caller got "Click!" before the
    hang-up and the whole goodbye before the door let the line go."""

    def test_the_last_text_before_a_dtr_drop_and_at_the_end_arrives_whole(self):
        settings = {"batching relay": ("--batch", "80"), "line state": ("--line-state",),
                    "delayed acknowledgements": ("--delay-acks",)}
        visits = [Visit(self, name, VERIFIED, options) for name, options in settings.items()]
        for visit in self.run_visits(visits):
            with self.subTest(visit.name):
                self.assertEqual((visit.level, visit.errors), (0, ""))
                self.assertEqual(visit.executed(), ["ATH1", "ATH0", "ATZ", DIAL])
                before_the_call, on_the_call = visit.heard.split(b"Tessaly - Automatic", 1)
                self.assertTrue(before_the_call.rstrip(b"\r\n").endswith(b"\r\n\r\nClick!"))
                self.assertIn(GOODBYE.encode(), on_the_call)
                self.assertTrue(on_the_call.endswith(b" Tessaly; 1.25R \r\n\r\n"))


if __name__ == "__main__":
    real.take_programs(sys.argv[1], sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
