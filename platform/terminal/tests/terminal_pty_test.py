#!/usr/bin/python3
"""The real terminal in a pseudo-terminal read by pyte: the cells of the
page where they belong with their colours, keys decoded on several terminal
types, the command interpreter run on F2 in the terminal's normal mode, and
the terminal's settings given back on every way out.

Usage: terminal_pty_test.py PATH_TO_terminal_demo
"""

import fcntl
import os
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from pty_screen import PtyScreen

DEMO = None
WAIT = 5.0
TERMS = ("screen", "tmux-256color", "linux")


def controlling_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # an abort leaves no core file


class DemoInPty(PtyScreen):
    """The demo on a fresh pseudo-terminal of 80 by 25 cells."""

    def __init__(self, term, shell_name=None, locale="C.UTF-8", ignore_interrupt=False):
        super().__init__()
        self.stty_before = subprocess.run(["stty", "-g"], stdin=self.slave,
                                          capture_output=True, text=True).stdout
        env = dict(os.environ, TERM=term, LANG=locale, LC_ALL=locale, PS1="$ ")
        env.pop("ESCDELAY", None)
        args = [DEMO] + ([shell_name] if shell_name else [])
        def prepare():
            controlling_terminal()
            if ignore_interrupt:
                signal.signal(signal.SIGINT, signal.SIG_IGN)

        self.proc = subprocess.Popen(args, stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave, env=env, preexec_fn=prepare)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        super().close()

    def wait_for(self, test, what):
        super().wait_for(test, what, WAIT)

    def row(self, number):
        return self.screen.display[number - 1]

    def cell(self, row, col):
        return self.screen.buffer[row - 1][col - 1]

    def type(self, data):
        os.write(self.master, data)
        time.sleep(0.08)

    def ready(self):
        self.wait_for(lambda: self.row(6).startswith("READY"), "READY")

    def exit_status(self):
        end = time.monotonic() + WAIT
        while self.proc.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        return self.proc.poll()


class TerminalInPty(unittest.TestCase):
    def run_demo(self, term, shell_name=None, locale="C.UTF-8"):
        demo = DemoInPty(term, shell_name, locale)
        self.addCleanup(demo.close)
        demo.ready()
        return demo

    def assert_given_back(self, demo):
        self.assertEqual(termios.tcgetattr(demo.slave), demo.settings_before)

    def test_cells_colours_and_keys(self):
        keys = [
            (b"\x1bOP", "<F1>"), (b"\x1b[11~", "<F1>"), (b"\x1b[[A", "<F1>"),
            (b"\x1b[21~", "<F10>"), (b"\x1b[A", ""), (b"a", "0061"), (b"\r", "1C0D"),
            (b"\x7f", "0E08"), (b"\x08", "0E08"), (b"\x1b", "011B"),
            ("é".encode(), "0082"),
        ]
        expected = " ".join(shown for _, shown in keys if shown) + " "
        for term in TERMS:
            with self.subTest(term=term):
                demo = self.run_demo(term)
                corners = [demo.cell(1, 1), demo.cell(1, 79), demo.cell(4, 1), demo.cell(4, 79)]
                self.assertEqual("".join(c.data for c in corners), "┌┐└┘")
                self.assertEqual(demo.row(1)[1:78], "─" * 77)
                self.assertEqual(demo.row(2)[:3] + demo.row(2)[78], "│ ■│")
                self.assertEqual(demo.row(3)[2:4], "◄╛")
                frame = demo.cell(1, 1)
                self.assertEqual((frame.fg, frame.bg, frame.bold), ("white", "blue", True))
                mark = demo.cell(2, 3)
                self.assertEqual((mark.fg, mark.bg, mark.bold), ("brown", "black", True))
                triangle = demo.cell(3, 3)
                self.assertEqual((triangle.fg, triangle.bold), ("red", True))
                # pyte keeps no blink; the triangle is the only blinking cell
                self.assertRegex(demo.raw, rb"\x1b\[(?:\d*;)*5(?:;\d*)*m")
                self.assertEqual(demo.pump(0.3), 0, "output while nothing changed")
                for data, _ in keys:
                    demo.type(data)
                demo.wait_for(lambda: demo.row(10) == expected.ljust(80), repr(expected))
                cursor = demo.screen.cursor
                self.assertEqual((cursor.y + 1, cursor.x + 1, cursor.hidden),
                                 (10, len(expected) + 1, False))
                demo.type(b"c")
                demo.wait_for(lambda: demo.screen.cursor.hidden, "the cursor hidden")
                demo.type(b"q")
                self.assertEqual(demo.exit_status(), 0)
                self.assert_given_back(demo)

    def test_frame_in_a_locale_without_the_glyphs(self):
        demo = self.run_demo("screen", locale="C")
        # the terminal's own line drawing set; pyte shows its letters
        self.assertEqual(demo.row(1)[:3] + demo.row(1)[78], "lqqk")
        self.assertEqual(demo.row(2)[0], "x")

    def test_signals_give_the_terminal_back(self):
        # SIGABRT stands for a crash through std::terminate
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGABRT):
            with self.subTest(signal=sig.name):
                demo = self.run_demo("screen")
                demo.proc.send_signal(sig)
                self.assertEqual(demo.exit_status(), -sig)
                self.assert_given_back(demo)

    def test_ctrl_s_is_a_key_not_a_stop_of_the_output(self):
        demo = self.run_demo("screen")
        demo.type(b"\x13a")
        demo.wait_for(lambda: demo.row(10).startswith("0013 0061"), "output after Ctrl-S")
        demo.type(b"q")
        self.assertEqual(demo.exit_status(), 0)
        self.assert_given_back(demo)

    def test_a_signal_ignored_at_start_stays_ignored(self):
        demo = DemoInPty("screen", ignore_interrupt=True)
        self.addCleanup(demo.close)
        demo.ready()
        demo.proc.send_signal(signal.SIGINT)
        demo.type(b"a")
        demo.wait_for(lambda: demo.row(10).startswith("0061"), "a key after the interrupt")
        demo.type(b"q")
        self.assertEqual(demo.exit_status(), 0)
        self.assert_given_back(demo)

    def test_shell_gets_the_terminal_in_its_normal_mode(self):
        with tempfile.TemporaryDirectory() as scratch:
            child_settings = os.path.join(scratch, "child_stty")
            for term in ("screen", "linux"):
                with self.subTest(term=term):
                    demo = self.run_demo(term)  # the interpreter named /BIN/SH
                    demo.type(b"\x1bOQ")
                    demo.wait_for(lambda: any("Type  EXIT◄╛  to return" in line
                                              for line in demo.screen.display), "the exit hint")
                    demo.wait_for(lambda: any(line.startswith("$") for line in demo.screen.display),
                                  "the shell prompt")
                    demo.type(b"stty -g > %s; exit\r" % child_settings.encode())
                    demo.wait_for(lambda: demo.row(10).startswith("<F2:1>"), "the door back")
                    self.assertEqual(demo.row(1)[0], "┌", "page not redrawn")
                    with open(child_settings) as seen:
                        self.assertEqual(seen.read(), demo.stty_before)
                    demo.type(b"\x1bOP")
                    demo.wait_for(lambda: demo.row(10).startswith("<F2:1> <F1>"), "keys after it")
                    demo.type(b"q")
                    self.assertEqual(demo.exit_status(), 0)
                    self.assert_given_back(demo)

    def test_interrupt_key_in_the_child_is_the_childs(self):
        with tempfile.TemporaryDirectory() as scratch:
            child = os.path.join(scratch, "child")
            with open(child, "w") as script:
                script.write('#!/bin/sh\necho waiting\nread line\necho "$line" > "$0.line"\n')
            os.chmod(child, 0o755)
            demo = self.run_demo("screen", child)
            demo.type(b"\x1bOQ")
            demo.wait_for(lambda: any(line.startswith("waiting") for line in demo.screen.display),
                          "the child")
            demo.type(b"\x03")
            demo.wait_for(lambda: demo.row(10).startswith("<F2:1>"), "the door back")
            self.assertFalse(os.path.exists(child + ".line"), "the child outlived its interrupt")
            demo.type(b"q")
            self.assertEqual(demo.exit_status(), 0)

    def test_shell_that_cannot_run_leaves_the_door_as_it_was(self):
        demo = self.run_demo("screen", "C:\\NO\\COMMAND.COM")
        demo.type(b"\x1bOQ")
        demo.wait_for(lambda: demo.row(10).startswith("<F2:0>"), "the refusal")
        demo.type(b"q")
        self.assertEqual(demo.exit_status(), 0)

    def test_headless_without_a_terminal(self):
        done = subprocess.run([DEMO], stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT)
        self.assertEqual((done.returncode, done.stdout), (0, b"headless shell=0\n"))

    def test_headless_on_a_terminal_that_cannot_show_the_page(self):
        for term in ("dumb", "no-such-terminal"):
            with self.subTest(term=term):
                demo = DemoInPty(term)
                self.addCleanup(demo.close)
                self.assertEqual(demo.exit_status(), 0)
                self.assertTrue(demo.raw.endswith(b"headless shell=0\r\n"), demo.raw)
                self.assert_given_back(demo)


if __name__ == "__main__":
    DEMO = sys.argv.pop(1)
    unittest.main()
