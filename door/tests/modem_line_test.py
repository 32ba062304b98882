"""The built tessaly against the RFC 2217 test modem set as real modems are:
a hang-up the door confirms (a modem that ignores DTR, one whose carrier
detect is held on), a caller who hangs up while the door talks, escapes
typed by the caller or held in their name, and rings between the hang-up
and the dial. What the modem executed is the proof: nothing but the door's
own strings may reach it as a command.

Usage: modem_line_test.py TESSALY_BINARY EXAMPLES_DIR
"""

import concurrent.futures
import heapq
import os
import re
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_program_test as real  # noqa: E402
from real_program_test import NODE_CONFIG, TO_THE_CALL, Node, exit_info, scratch_dir  # noqa: E402

CONFIG = NODE_CONFIG + ("VALIDGOODBYE valid.txt", "INVALIDGOODBYE invalid.txt",
                        "OFFHOOK ATH1|", "ONHOOK ATH0|",
                        "SYSNAME1 The Example Board, the friendliest node of all Springfield",
                        "SYSNAME2 Open to all callers around the clock, every day of the year")
PASSWORD = [["password carefully: ", "secret\r"]]
VERIFIED = TO_THE_CALL + PASSWORD
STAYED_ON = ("tessaly: COM1: carrier detect stayed on after the hang-up (DTR dropped, then +++ "
             "and ATH0); set the modem to hang up on DTR (&D2) and to report carrier (&C1); no "
             "call-back was made\n")
DIAL = "ATDT5550142"


class Row(Node):
    """One node of a table, its visit run beside the others."""

    def __init__(self, test, name, script, options=(), dials="connect", record=None, config=()):
        Node.__init__(self, os.path.join(test.dir, name))
        test.addCleanup(self.stop_modem)
        self.name, self.script, self.options, self.dials = name, script, options, dials
        self.write("exitinfo.bbs", record or exit_info())
        self.write("valid.txt", "Welcome!\r\n")
        self.write("invalid.txt", "Sorry.\r\n")
        # A line of config replaces the one of CONFIG with its keyword.
        keywords = {line.split()[0] for line in config}
        self.config(*[line for line in CONFIG if line.split()[0] not in keywords], *config)
        self.record = self.read("exitinfo.bbs")

    def run(self):
        self.level, self.errors = self.visit(self.script, self.dials, options=self.options)
        self.heard = self.read("caller.txt")
        self.state = self.read("caller.txt.state").decode().strip()
        return self

    def times(self):
        """(seconds, "key" or "seen", byte) of the caller's side."""
        entries = [line.split() for line in self.read("caller.txt.times").decode().splitlines()]
        return [(float(t), kind, int(byte)) for t, kind, byte in entries]


class ModemLine(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self, "tessaly-modem-")

    def run_rows(self, rows):
        with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
            return list(pool.map(Row.run, rows))

    def assert_unchanged(self, row):
        self.assertEqual(row.read("exitinfo.bbs"), row.record)
        if os.path.exists(row.path("phone.dir")):
            self.assertEqual(row.read("phone.dir"), b"")


class HangUps(ModemLine):
    def test_a_modem_ignoring_dtr_is_hung_up_by_its_escape_then_called_back(self):
        rows = self.run_rows([Row(self, escape, VERIFIED, ("--profile", "&C1&D0S0=0",
                                                           "--escape", escape))
                              for escape in ("guard", "ties")])
        for row in rows:
            with self.subTest(row.name):
                self.assertEqual((row.level, row.errors), (0, ""))
                self.assertEqual(row.log_entries(), ["+ User Validated - John Caller at 5550142"])
                executed = row.executed()
                self.assertLess(executed.index("+++"), executed.index("ATH0"))
                self.assertLess(executed.index("ATH0"), executed.index(DIAL))
                self.assertEqual(executed.count(DIAL), 1)
                self.assertEqual(row.read("phone.dir")[:12], b"2175550142  ")

    def test_a_hang_up_that_leaves_carrier_on_makes_no_call_back(self):
        rows = self.run_rows([
            Row(self, "DTR ignored, no escape", VERIFIED, ("--profile", "&C1&D0S0=0")),
            Row(self, "carrier detect held on", VERIFIED, ("--profile", "&C0&D2S0=0",
                                                           "--escape", "guard")),
        ])
        for row in rows:
            with self.subTest(row.name):
                self.assertEqual((row.level, row.errors), (2, STAYED_ON))
                self.assertEqual(row.log_entries()[-1], "  NO CONNECT - John Caller at 5550142")
                self.assertFalse([c for c in row.executed() if c.startswith("ATD")])
                self.assertNotIn(b"password carefully", row.heard)
                self.assert_unchanged(row)


class CallerHangsUp(ModemLine):
    """The caller hangs up while the door talks: the line in flight may
    cross into the modem, nothing after it does, and the modem's
    "NO CARRIER" is no answer of the caller's."""

    def test_nothing_of_the_dialogue_reaches_the_modem_once_carrier_is_gone(self):
        lost = "! Lost Carrier John Caller"
        rows = self.run_rows([
            # At 300 bit/s the carrier falls while the first menu line is
            # on its way; the data phone is the line after it.
            Row(self, "menu", [["Tessaly", None]], ("--rate", "300"),
                record=exit_info(data_phone=b"ATDT5550199")),
            Row(self, "menu prompt", [["<1,A,E>: ", None]],
                record=exit_info(data_phone=b"ATDT5550199")),
            Row(self, "password greeting", TO_THE_CALL + [["Automatic Validation", None]],
                record=exit_info(name=b"ATZ")),
            Row(self, "third password prompt",
                TO_THE_CALL + [["carefully: ", "guess\r"], ["carefully: ", "again\r"],
                               ["carefully: ", None]]),
        ])
        endings = (lost, lost, "! Lost Carrier ATZ at 5550142", lost + " at 5550142")
        for row, ending in zip(rows, endings):
            with self.subTest(row.name):
                self.assertEqual(row.level, 9)
                self.assertEqual(row.log_entries(), [ending])
                after_the_call = row.executed()[row.executed().index(DIAL) + 1:] \
                    if DIAL in row.executed() else row.executed()
                self.assertEqual(after_the_call, [])
                self.assertNotIn(b"ATDT5550199", row.read("caller.txt.offline"))
                self.assertNotIn(b"Hello", row.read("caller.txt.offline"))
                self.assert_unchanged(row)


class Escapes(ModemLine):
    """Caller text never forms an escape: keys typed at the menu, a name
    shown after the call-back."""

    def test_no_escape_typed_or_named_reaches_the_modem(self):
        abort = [["<1,A,E>: ", "a\r"]]
        rows = self.run_rows([
            Row(self, "TIES at the menu", [["<1,A,E>: ", "+++ATDT900\r"]] + abort,
                ("--escape", "ties")),
            Row(self, "guard time at the menu", [["<1,A,E>: ", [1.5, "+++", 1.5, "x\r"]]] + abort,
                ("--escape", "guard")),
            Row(self, "TIES in the name", VERIFIED, ("--escape", "ties"),
                record=exit_info(name=b"Joe +++ATH0")),
        ])
        for row, level in zip(rows, (5, 5, 0)):
            with self.subTest(row.name):
                self.assertEqual(row.level, level)
                self.assertNotIn("+++", row.executed())
                self.assertFalse([c for c in row.executed() if c.startswith("ATD") and c != DIAL])
        self.assertIn(b"Hello Joe ++ATH0...", rows[2].heard)


class Rings(ModemLine):
    def test_a_ring_before_the_dial_fails_the_attempt_and_ringing_after_it_does_not(self):
        # The caller calls the BBS straight back; the modem, set to answer
        # no call, reports it, or, set to answer at the second ring, takes
        # it. Either carrier after a dial would be the caller's own call.
        rows = self.run_rows([
            Row(self, "RING before the dial", VERIFIED, ("--call-in", "0.5")),
            Row(self, "answered before the dial", VERIFIED,
                ("--call-in", "0.5", "--profile", "&C1&D2S0=2")),
            Row(self, "RINGING after the dial", VERIFIED, ("--ringing", "3")),
        ])
        for ring in rows[:2]:
            with self.subTest(ring.name):
                self.assertEqual(ring.level, 2)
                self.assertEqual(ring.log_entries()[-1], "  NO CONNECT - John Caller at 5550142")
                self.assertLessEqual(ring.executed().count(DIAL), 1)
                self.assertNotIn(b"password carefully", ring.heard)
                self.assert_unchanged(ring)
        ringing = rows[2]
        self.assertEqual(ringing.level, 0)
        self.assertEqual(ringing.log_entries(), ["+ User Validated - John Caller at 5550142"])
        # Each modem string crossed the line before DTR dropped after it.
        self.assertEqual(ringing.executed(), ["ATH1", "ATH0", "ATZ", DIAL])


class HayesReading(unittest.TestCase):
    """The test modem reads modem strings as the door does: both are held
    to one table of strings and the settings they leave."""

    def test_the_test_modem_reads_the_shared_table_as_the_door_does(self):
        table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "modem",
                             "tests", "hayes_cases.txt")
        with open(table) as f:
            rows = [line.rstrip("\n").split("\t") for line in f
                    if line.strip() and not line.startswith("#")]
        self.assertGreater(len(rows), 20)
        for commands, names in rows:
            with self.subTest(commands):
                text = commands.replace("\\b", "\b").replace("|", "\r")
                expected = {}
                for name in names.split() if names != "-" else []:
                    key = "S0" if name.startswith("S0=") else name[:2] if name[0] == "&" else name[0]
                    expected[key] = int(name[len(key) + (1 if key == "S0" else 0):])
                read = {k: v for k, v in real.test_modem.settings_after(text).items()
                        if k in ("&C", "&D", "S0", "V", "Q", "X")}
                self.assertEqual(read, expected)


class ResultCodes(unittest.TestCase):
    """The test modem answers with the door's words and numeric codes, and
    with the simulated modem's own codes for what the door does not act
    on: its table is the union of theirs."""

    @staticmethod
    def source(*path):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               *path)) as f:
            return f.read()

    def test_the_test_modem_answers_the_codes_of_the_door_and_the_simulated_modem(self):
        hayes = self.source("modem", "hayes.h")
        named = dict(re.findall(r'constexpr std::string_view (k\w+) = "([^"]+)";', hayes))
        door = {text: int(code) for code, text in
                re.findall(r'\{(\d+), "([A-Z ]+)", Result::\w+\}', hayes)}
        own = self.source("sim", "sim_modem.cpp").split("kOwnCodes[] = {", 1)[1].split(";")[0]
        sim = {text or named[name]: int(code) for text, name, code in
               re.findall(r'\{(?:"([A-Z0-9 ]+)"|modem::hayes::(k\w+)), (\d+)\}', own)}
        self.assertGreater(len(door), 7)
        self.assertGreater(len(sim), 2)
        self.assertEqual(real.test_modem.CODES, {**door, **sim})
        self.assertIn(named["kVoice"], real.test_modem.OUTCOMES.values())


class TestModemOrder(unittest.TestCase):
    """The test modem takes the door's bytes in the order they were sent,
    however late its clock readings come (a pause while it schedules the
    first burst, at 115200 bit/s, once put the next burst's bytes first)."""

    def test_bytes_from_the_door_keep_their_order(self):
        readings = iter([0.0] + [0.005] * 20)
        modem = real.test_modem.Modem([], [], rate=115200)
        with mock.patch.object(real.test_modem.time, "monotonic", lambda: next(readings)):
            modem.from_door(b"abc")
            modem.from_door(b"def")
        while modem.events:
            heapq.heappop(modem.events)[2]()
        self.assertEqual(bytes(modem.transcript), b"abcdef")


class CallsIn(ModemLine):
    """The caller calls the BBS during the call-back: the line rings every
    six seconds, the dialled line is busy, and a modem that goes off-hook
    while it rings answers that call. At moments spread over the whole
    call-back, with one attempt and texts or three and numeric codes, the
    caller is never validated."""

    def test_a_caller_calling_in_during_the_call_back_is_never_validated(self):
        ringing = ("--ring-period", "6", "--rings", "8")
        rows = [Row(self, "texts at %gs" % moment, VERIFIED,
                    ("--call-in-at", str(moment)) + ringing, dials="busy")
                for moment in (4, 7, 9.5, 11.5)]
        rows += [Row(self, "codes at %gs" % moment, VERIFIED,
                     ("--call-in-at", str(moment)) + ringing, dials="busy,busy,busy",
                     config=("MAXATTEMPTS 3", "MODEMINIT ATZ|ATV0|"))
                 for moment in (6, 13, 21, 29)]
        for row in self.run_rows(rows):
            with self.subTest(row.name):
                self.assertEqual(row.level, 2)
                self.assertEqual(row.log_entries()[-1], "  NO CONNECT - John Caller at 5550142")
                self.assertNotIn(b"password carefully", row.heard)
                self.assert_unchanged(row)


class CallerTextOnTheLine(ModemLine):
    """A caller who times their modem's carrier-loss delay (S10) so that it
    gives the call up while text of theirs crosses at 300 bit/s: an entry
    that is a dial command, a name that is one. The NO CARRIER comes at the
    line's rate, carrier detect a second after it. The modem runs nothing
    of theirs, and is left on-hook."""

    def test_no_caller_text_runs_in_the_modem(self):
        slow = ("--rate", "300", "--carrier-lag", "1")
        entry = [["<1,A,E>: ", "e\r"], ["Enter New Phone Number: ", "AT&D0DT9761234\r"],
                 ["AT&D0DT9761234", None]]  # its echo
        name = b"AT&D0S0=1DT011442079460000"
        rows = [Row(self, "entry, S10=%d" % s10, entry,
                    slow + ("--profile", "&C1&D2S0=0S10=%d" % s10),
                    record=exit_info(baud=300), config=("EDITPHONE 1",))
                for s10 in (4, 8, 12, 16)]
        rows += [Row(self, "name, S10=%d" % s10,
                     TO_THE_CALL + [["every day of the year", None]],
                     slow + ("--profile", "&C1&D2S0=0S10=%d" % s10),
                     record=exit_info(baud=300, name=name))
                 for s10 in (1, 3, 6, 9)]
        for row in self.run_rows(rows):
            with self.subTest(row.name):
                self.assertEqual(row.level, 9)
                for command in row.executed():
                    self.assertNotIn("&D0", command)
                self.assertEqual(row.state, "on-hook")
                self.assert_unchanged(row)


class EnterAtTheLinesRate(ModemLine):
    """A caller who hangs up at "Press <ENTER>": the modem's NO CARRIER is
    no Enter, with carrier detect a second behind it, at 300, 2400 and
    19200 bit/s; a caller's own Enter is answered about as soon as that
    text could have crossed."""

    def test_the_modems_no_carrier_is_no_enter_and_the_callers_is_answered_at_once(self):
        rates = (300, 2400, 19200)
        rows = [Row(self, "hangs up at %d" % rate, TO_THE_CALL[:2] + [["Press <ENTER>.", None]],
                    ("--rate", str(rate), "--carrier-lag", "1"), record=exit_info(baud=rate))
                for rate in rates]
        rows += [Row(self, "Enter at %d" % rate, TO_THE_CALL[:2] + [["Press <ENTER>.", "\r"],
                                                                   ["Click!", None]],
                     ("--rate", str(rate)), record=exit_info(baud=rate))
                 for rate in rates]
        rows = self.run_rows(rows)
        for row in rows[:3]:
            with self.subTest(row.name):
                self.assertEqual(row.level, 9)
                self.assertFalse([c for c in row.executed() if c.startswith("ATD")])
                self.assertNotIn(b"Click!", row.heard)
        for rate, row in zip(rates, rows[3:]):
            with self.subTest(row.name):
                times = row.times()
                enter = max(t for t, kind, byte in times if kind == "key" and byte == 13)
                answer = min(t for t, kind, _ in times if kind == "seen" and t > enter)
                # The Enter's way up and its echo's way down, each a byte.
                crossing = 2 * 10 / rate
                self.assertLess(answer - enter - crossing, 14 * 10 / rate + 0.1 + 0.05)


if __name__ == "__main__":
    real.take_programs(sys.argv[1], sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
