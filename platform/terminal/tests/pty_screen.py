"""A fresh pseudo-terminal of 80 by 25 cells with a terminal emulator
(pyte) reading what its program writes: the screen, the bytes as written,
and the terminal's settings from before the program started, for the tests
that run a program on it (terminal_pty_test.py here, the door's
console_test.py).
"""

import fcntl
import os
import pty
import select
import struct
import termios
import time

import pyte


class PtyScreen:
    def __init__(self, rows=25, columns=80):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.settings_before = termios.tcgetattr(self.slave)
        self.raw = b""
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def pump(self, seconds=0.05):
        """Feeds the screen what arrives within seconds, and with none what
        is waiting now; the number of bytes."""
        got = 0
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                break
            try:
                data = os.read(self.master, 65536)
            except OSError:
                break
            got += len(data)
            self.raw += data
            self.stream.feed(data)
            if left <= 0:
                break
        return got

    def shows(self, text):
        return any(text in line for line in self.screen.display)

    def wait_for(self, test, what, seconds):
        """Pumps until test() holds; fails naming what after seconds."""
        end = time.monotonic() + seconds
        while not test():
            if time.monotonic() >= end:
                raise AssertionError("never saw %s; screen:\n%s"
                                     % (what, "\n".join(self.screen.display)))
            self.pump()
