"""The built tessaly on a pseudo-terminal, as the sysop watches it: the
local screen in the "DIRECT" display mode, F1 opening the chat (where no
escape the caller types reaches the modem), and the terminal given back
as it was, also when the door is ended by SIGTERM; and its start on a
fast network serial port, where the menu follows the greeting at once.

Usage: console_test.py TESSALY_BINARY EXAMPLES_DIR
"""

import json
import os
import select
import signal
import socket
import subprocess
import sys
import termios
import time
import unittest

from serial import rfc2217

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "platform", "terminal", "tests")]
from pty_screen import PtyScreen  # noqa: E402
from real_program_test import exit_info, scratch_dir  # noqa: E402

TESSALY = test_modem = None
F1_XTERM = b"\x1bOP"
GREETING = b"\r\nTessaly "
PROMPT = b"Select a Phone Number or Option: <1,A,E>: "

CONFIG = ["SYSOPNAME Sam Sysop", "USERTIMEOUT 60", "QUICKPHONE DATAPHONE", "DISPLAY DIRECT",
          "FOREGROUND 15", "BACKGROUND 1", "WINDOWFRAME 2", "SECLEVEL 20", "EDITPHONE 2"]


def stop(process):
    process.kill()
    process.wait()


class FastPort:
    """The attributes PortManager reads and sets on a serial port: one
    locked at 115200 bit/s whatever rate is asked for, with the caller
    online and no word of its line state."""

    def __init__(self):
        self.__dict__.update(bytesize=8, parity="N", stopbits=1, rts=True, dtr=True, dsr=True,
                             cts=True, cd=True, ri=False, xonxoff=False, rtscts=False,
                             break_condition=False)

    baudrate = property(lambda self: 115200, lambda self, rate: None)

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


class FastLine:
    """A network serial server of that port on 127.0.0.1, as pyserial's
    PortManager serves it, keeping when each byte the door sent arrived."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.conn = self.manager = None
        self.received = bytearray()
        self.arrived = []  # (monotonic time, bytes received by then)

    def handles(self):
        return [self.conn or self.listener]

    def take(self):
        """Takes what is ready; False once the door has closed the line."""
        if self.conn is None:
            self.conn, _ = self.listener.accept()
            conn = self.conn

            class Connection:
                def write(self, data):
                    conn.sendall(data)

            self.manager = rfc2217.PortManager(FastPort(), Connection())
            return True
        data = self.conn.recv(65536)
        self.received += b"".join(self.manager.filter(data))
        self.arrived.append((time.monotonic(), len(self.received)))
        return bool(data)

    def arrival(self, text):
        """When the last byte of text's first occurrence arrived."""
        end = self.received.find(text) + len(text)
        return next(at for at, count in self.arrived if count >= end)

    def close(self):
        for end in (self.conn, self.listener):
            if end:
                end.close()


class Console(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self, "tessaly-console-")
        with open(os.path.join(self.dir, "ts.cfg"), "w") as f:
            f.write("".join(line + "\r\n" for line in CONFIG))
        with open(os.path.join(self.dir, "exitinfo.bbs"), "wb") as f:
            f.write(exit_info())

    def start(self, script, extra_env=(), modem_options=()):
        script_file = os.path.join(self.dir, "caller.json")
        with open(script_file, "w") as f:
            json.dump(script, f)
        self.modem, port = test_modem.start(os.path.join(self.dir, "modem.port"),
                                            "--script", script_file,
                                            "--transcript", os.path.join(self.dir, "caller.txt"),
                                            "--time-limit", "60", *modem_options)
        self.addCleanup(stop, self.modem)
        self.start_door(str(port), extra_env)

    def start_door(self, port, extra_env=()):
        self.term = PtyScreen()
        self.screen = self.term.screen
        env = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
        env.update(TERM="xterm", TESSALY_COM1="rfc2217://127.0.0.1:" + port)
        env.update(extra_env)
        slave = self.term.slave
        self.door = subprocess.Popen([TESSALY], cwd=self.dir, env=env, stdin=slave, stdout=slave,
                                     stderr=slave, start_new_session=True)
        self.addCleanup(stop, self.door)
        self.addCleanup(self.term.close)

    def pump(self, seconds=0.05):
        self.term.pump(seconds)

    def wait_for(self, text, seconds=20):
        self.term.wait_for(lambda: self.term.shows(text), repr(text), seconds)

    def assert_terminal_given_back(self):
        self.assertEqual(termios.tcgetattr(self.term.slave), self.term.settings_before)

    def type_keys(self, keys, seconds=20):
        # The local keyboard keeps only the last key waiting, so the sysop
        # types the next key once the door has echoed the one before: the
        # cursor has moved on. The last key may end the door instead.
        for key in keys[:-1]:
            before = (self.screen.cursor.x, self.screen.cursor.y)
            os.write(self.term.master, bytes([key]))
            deadline = time.monotonic() + seconds
            while (self.screen.cursor.x, self.screen.cursor.y) == before:
                if time.monotonic() > deadline:
                    self.fail("no echo of %r\n%s" % (bytes([key]), "\n".join(self.screen.display)))
                self.pump()
        os.write(self.term.master, keys[-1:])

    def finish(self):
        deadline = time.monotonic() + 20
        while self.door.poll() is None and time.monotonic() < deadline:
            self.pump()
        return self.door.wait(timeout=5)

    def test_direct_screen_chat_and_terminal_given_back(self):
        self.start([["Here's Sam Sysop\r\n", "\x1b"], ["continue!\r\n", "a\r"]])
        self.wait_for("Select a Phone Number or Option:")
        rows = self.screen.display
        self.assertEqual(rows[0][0] + rows[0][1] + rows[0][78], "╔═╗")
        self.assertEqual(rows[3][0] + rows[3][78], "╚╝")
        self.assertEqual(rows[1][1:17], " Tessaly; 1.25R ")
        self.assertEqual(rows[2][1:23], " RemoteAccess Version ")
        self.assertEqual(rows[23][1:12], "John Caller")
        self.assertEqual(rows[23][14:25], "Springfield")
        self.assertEqual(rows[23][63:78], "Upd: S T F P L ")
        self.assertEqual(rows[24][0:29], " <F1>Chat <F2>DOS <F10>Twit  ")
        self.assertEqual(rows[24][29:37], " B: 2400")
        self.assertEqual(rows[24][63:78], " ■   ■     2   ")
        self.assertIn("Select a Phone Number", "".join(rows[4:23]))
        # Once the prompt has crossed the line to the caller: F1 during its
        # drain would open the chat before the menu's input starts, and that
        # input would throw away the caller's keys typed meanwhile.
        self.pump(0.5)
        os.write(self.term.master, F1_XTERM)
        self.wait_for("Press <ESC> to exit chat mode!")
        self.assertEqual(self.finish(), 5)
        self.assert_terminal_given_back()

    def chat_with_escape(self, escape, keys):
        """The caller types keys in the chat on a modem with that escape,
        leaves it with Esc and aborts; returns the ERRORLEVEL."""
        self.start([["Here's Sam Sysop\r\n", keys], ["continue!\r\n", "a\r"]],
                   modem_options=("--escape", escape))
        self.wait_for("Select a Phone Number or Option:")
        self.pump(0.5)
        os.write(self.term.master, F1_XTERM)
        self.wait_for("Press <ESC> to exit chat mode!")
        level = self.finish()
        self.modem.wait(timeout=10)
        with open(os.path.join(self.dir, "caller.txt.commands")) as f:
            self.assertEqual(f.read().split(), [])
        return level

    def test_a_guard_time_escape_typed_in_the_chat_does_not_reach_the_modem(self):
        self.assertEqual(self.chat_with_escape("guard", [1.5, "+++", 1.5, "\x1b"]), 5)

    def test_a_ties_escape_typed_in_the_chat_does_not_reach_the_modem(self):
        self.assertEqual(self.chat_with_escape("ties", "+++ATH0\r\x1b"), 5)

    def test_f2_runs_comspec_and_gives_the_screen_back(self):
        shell = os.path.join(self.dir, "shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\necho ran > \"$(dirname \"$0\")/shell.ran\"\n")
        os.chmod(shell, 0o755)
        self.start([], {"COMSPEC": shell})
        self.wait_for("Select a Phone Number or Option:")
        self.pump(0.3)
        before = (list(self.screen.display), self.screen.cursor.x, self.screen.cursor.y)
        os.write(self.term.master, b"\x1bOQ")  # F2
        deadline = time.monotonic() + 10
        while not os.path.exists(shell[:-3] + ".ran") and time.monotonic() < deadline:
            self.pump()
        self.assertTrue(os.path.exists(shell[:-3] + ".ran"))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and list(self.screen.display) != before[0]:
            self.pump()
        self.pump(0.2)
        self.assertEqual((list(self.screen.display), self.screen.cursor.x, self.screen.cursor.y),
                         before)
        self.type_keys(b"a\r")
        self.assertEqual(self.finish(), 5)
        self.assert_terminal_given_back()

    def test_a_reason_is_told_once_the_terminal_is_given_back(self):
        # In the DIRECT display mode the end clears "Could not open ..." at
        # once; the reason on standard error comes after the screen is gone.
        os.remove(os.path.join(self.dir, "exitinfo.bbs"))
        self.start([])
        self.assertEqual(self.finish(), 1)
        self.pump(0.2)
        reason = "tessaly: EXITINFOPATH exitinfo.bbs: no such file or directory (tried exitinfo.bbs)"
        # The line is wider than the terminal and wraps onto the next row.
        self.assertIn(reason, "".join(self.screen.display))
        self.assert_terminal_given_back()

    def test_the_menu_follows_the_greeting_at_once_on_a_fast_line(self):
        # The door's wait for each line of dialogue to drain must wake when
        # the line's bytes have gone, even when drawing the screen took
        # longer than the bytes did.
        for start in range(15):
            line = FastLine()
            self.addCleanup(line.close)
            self.start_door(str(line.port))
            deadline = time.monotonic() + 20
            while PROMPT not in line.received and time.monotonic() < deadline:
                ready, _, _ = select.select([self.term.master] + line.handles(), [], [], 0.05)
                if self.term.master in ready:
                    self.pump(0)
                if line.handles()[0] in ready and not line.take():
                    break
            self.assertIn(PROMPT, line.received, "start %d" % start)
            took = line.arrival(PROMPT) - line.arrival(GREETING)
            self.assertLess(took, 2.0, "start %d: %.1f s from the greeting to the menu"
                            % (start, took))
            stop(self.door)

    def test_sigterm_gives_the_terminal_back(self):
        self.start([])
        self.wait_for("Select a Phone Number or Option:")
        self.door.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(), -signal.SIGTERM)
        self.assert_terminal_given_back()


if __name__ == "__main__":
    TESSALY = sys.argv[1]
    sys.path.insert(0, sys.argv[2])
    import test_modem
    unittest.main(argv=sys.argv[:1], verbosity=2)
