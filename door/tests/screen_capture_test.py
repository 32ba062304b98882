"""The sysop's screen of a whole visit, as a terminal draws it: the built
tessaly in a tmux pane ("DISPLAY DIRECT"), the test modem with a caller
who is verified. The print region (rows 5 to 23) must hold what the door
sent there, as a terminal draws it: the caller's lines and the sysop's own
in their order, no line drawn over another, no blank line twice.

Usage: screen_capture_test.py TESSALY_BINARY EXAMPLES_DIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from real_program_test import exit_info, scratch_dir  # noqa: E402

TESSALY = EXAMPLES = test_modem = None
REGION = slice(4, 23)  # rows 5 to 23
READY = "When you are ready to start, Press <ENTER>."
GOODBYE = "\r\nWelcome to The Example Board!"


def rendered(stream, rows=19):
    """The rows a terminal 80 columns wide shows of a byte stream at its
    bottom: CR to the first column, LF down a row, BS back a column."""
    lines, row, col = [[]], 0, 0
    for byte in stream:
        if byte == 13:
            col = 0
        elif byte == 10:
            row += 1
            lines.append([])
        elif byte == 8:
            col = max(col - 1, 0)
        elif byte >= 32:
            if col == 80:
                row, col = row + 1, 0
                lines.append([])
            line = lines[row]
            line.extend(" " * (col + 1 - len(line)))
            line[col] = chr(byte)
            col += 1
    text = ["".join(line).rstrip() for line in lines][-rows:]
    return text + [""] * (rows - len(text))


class Pane:
    """The door in a tmux pane of 80 by 25."""

    def __init__(self, directory, port):
        self.tmux = ["tmux", "-S", os.path.join(directory, "tmux.socket"), "-f", "/dev/null"]
        subprocess.run(self.tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-c", directory,
                                    "-e", "TESSALY_COM1=rfc2217://127.0.0.1:%d" % port,
                                    "-e", "TERM=xterm",
                                    "%s; echo ended $?; sleep 30" % TESSALY], check=True)

    def rows(self):
        captured = subprocess.run(self.tmux + ["capture-pane", "-p"], capture_output=True,
                                  text=True).stdout
        return (captured.split("\n") + [""] * 25)[:25]

    def settled(self, text, seconds=60):
        """The rows once text is on them and they have not changed for a
        while (the door waits there)."""
        deadline = time.monotonic() + seconds
        before, same = None, 0
        while time.monotonic() < deadline:
            time.sleep(0.1)
            rows = self.rows()
            same = same + 1 if rows == before else 0
            before = rows
            if same >= 4 and any(text in row for row in rows):
                return rows
        raise AssertionError("never shown: %r\n%s" % (text, "\n".join(before or [])))

    def press(self, key):
        subprocess.run(self.tmux + ["send-keys", key], check=True)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True)


class WholeVisit(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self, "tessaly-capture-")
        for name in ("ts.cfg", "valid.txt", "invalid.txt", "ldgoodbye.txt"):
            shutil.copy(os.path.join(EXAMPLES, name), self.dir)
        config = os.path.join(self.dir, "ts.cfg")
        with open(config, "rb") as f:
            text = f.read().replace(b"HITANYKEY NO", b"HITANYKEY YES")
        with open(config, "wb") as f:
            f.write(text)
        with open(os.path.join(self.dir, "exitinfo.bbs"), "wb") as f:
            f.write(exit_info())

    def test_the_print_region_shows_what_the_door_sent_in_order(self):
        # The caller waits before the Enter that starts the call-back, and
        # nobody answers "Hit Any Key...": the door holds still there.
        script = [["<1,2,A,E>: ", "1\r"], ["? <Y/N>", "N\r"], ["Press <ENTER>.", [2.5, "\r"]],
                  ["password carefully: ", "secret\r"]]
        with open(os.path.join(self.dir, "caller.json"), "w") as f:
            json.dump(script, f)
        transcript = os.path.join(self.dir, "caller.txt")
        modem, port = test_modem.start(os.path.join(self.dir, "modem.port"),
                                       "--script", os.path.join(self.dir, "caller.json"),
                                       "--transcript", transcript, "--time-limit", "90",
                                       "--dials", "connect")
        self.addCleanup(modem.kill)
        pane = Pane(self.dir, port)
        self.addCleanup(pane.close)
        before_call = pane.settled(READY)[REGION]
        at_the_end = pane.settled("Hit Any Key...")[REGION]
        pane.press("x")
        self.assertIn("ended 0", "\n".join(pane.settled("ended")))
        modem.wait(timeout=30)
        with open(transcript, "rb") as f:
            caller = f.read()

        # Up to the call-back the sysop sees what the caller sees.
        self.assertEqual(before_call, rendered(caller[:caller.index(READY.encode())
                                                      + len(READY)]))
        # The new connection starts on a cleared region; the upgrade's
        # lines and the notice come before the goodbye, which starts on a
        # row of its own; the banner line after the BBS's name is the
        # caller's only.
        second_call = caller[caller.index(b"\r\n\r\n\r\nTessaly - Automatic"):]
        password, goodbye = second_call.split(GOODBYE.encode())
        connection = next((row for row in at_the_end if row.startswith("Connection on ")),
                          "Connection on")
        self.assertRegex(connection, r"^Connection on( \d\d-\d\d-\d{4} at \d\d:\d\d:\d\d)?$")
        local = (connection.encode() + b"\r\n" + password +
                 b"\r\nUpdating User's Security Level and Time Limit..."
                 b"\r\nUpdating User's Flags...\r\nUpdating EXITINFO.BBS..."
                 b"\r\nValidation Successful - Displaying File..." +
                 GOODBYE.encode() + goodbye.replace(b" Tessaly; 1.25R \r\n\r\n", b""))
        self.assertEqual(at_the_end, rendered(local))


if __name__ == "__main__":
    TESSALY = sys.argv[1]
    EXAMPLES = sys.argv[2]
    sys.path.insert(0, EXAMPLES)
    import test_modem
    unittest.main(argv=sys.argv[:1], verbosity=2)
