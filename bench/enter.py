#!/usr/bin/env python3
"""How long the caller's Enter is held before the door answers it, at 300,
2400 and 19200 bits/s, next to the time the modem's "\\r\\nNO CARRIER\\r\\n"
takes on the line at that rate: the door holds an Enter from the line that
long, plus a small margin, to tell it from the start of that text.

Runs a built tessaly for a remote caller at each rate against the test
modem (examples/test_modem.py, RFC 2217 on 127.0.0.1, the port at the
caller's rate). The caller presses Enter at "Press <ENTER>." a few times
over (one visit each) and hangs up at "Click!". The figure is the time from
the caller's Enter leaving their side to the first byte of the door's answer
reaching it, less the two bytes' own crossing (the Enter up, the echo down).
Prints the figures; it never fails on one.

  /usr/bin/python3 bench/enter.py [--tessaly PATH] [--visits N]
"""

import argparse
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "examples"))
import test_modem  # noqa: E402

RATES = (300, 2400, 19200)
NO_CARRIER_BYTES = len(b"\r\nNO CARRIER\r\n")
CONFIG = ("SYSOPNAME Sam", "USERTIMEOUT 30", "QUICKPHONE DATAPHONE", "AREACODE 217",
          "MAXATTEMPTS 1", "MODEMTIMEOUT 10", "MODEMRESET NOATZ", "MODEMINIT ATZ|",
          "SLOWMODEM OFF", "DIALPREFIX ATDT", "LOGPATH tessaly.log", "USERDIR phone.dir")
SCRIPT = [["<1,A,E>: ", "1\r"], ["<Y/N>", "n\r"], ["Press <ENTER>.", "\r"], ["Click!", None]]


def exit_info(baud):
    record = bytearray(476)
    struct.pack_into("<H", record, 0, baud)
    for offset, width, text in ((241, 35, b"John Caller"), (277, 25, b"Springfield"),
                                (303, 15, b"SECRET"), (319, 12, b"217-555-0142")):
        record[offset] = len(text)
        record[offset + 1:offset + 1 + width] = text.ljust(width, b" ")
    return bytes(record)


def one_visit(tessaly, work, rate):
    """The Enter's hold in seconds, or None when the visit did not get there."""
    with open(os.path.join(work, "ts.cfg"), "w") as f:
        f.write("\r\n".join(CONFIG) + "\r\n")
    with open(os.path.join(work, "exitinfo.bbs"), "wb") as f:
        f.write(exit_info(rate))
    with open(os.path.join(work, "caller.json"), "w") as f:
        json.dump(SCRIPT, f)
    transcript = os.path.join(work, "caller.txt")
    modem, port = test_modem.start(os.path.join(work, "modem.port"), "--script", f.name,
                                   "--transcript", transcript, "--rate", str(rate),
                                   "--time-limit", "60")
    env = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
    env["TESSALY_COM1"] = "rfc2217://127.0.0.1:%d" % port
    subprocess.run([tessaly], cwd=work, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    modem.wait(timeout=30)
    os.remove(os.path.join(work, "modem.port"))
    with open(transcript + ".times") as f:
        times = [(float(t), kind, int(byte)) for t, kind, byte in map(str.split, f)]
    enters = [t for t, kind, byte in times if kind == "key" and byte == 13]
    if len(enters) < 3:
        return None
    answers = [t for t, kind, _ in times if kind == "seen" and t > enters[-1]]
    return answers[0] - enters[-1] - 2 * 10 / rate if answers else None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tessaly", default=str(REPO / "build" / "door" / "tessaly"))
    parser.add_argument("--visits", type=int, default=3)
    args = parser.parse_args()
    print("%8s  %12s  %14s  %s" % ("bit/s", "Enter held", "NO CARRIER", "held - text"))
    for rate in RATES:
        holds = []
        for _ in range(args.visits):
            with tempfile.TemporaryDirectory(prefix="tessaly-enter-") as work:
                hold = one_visit(args.tessaly, work, rate)
            if hold is not None:
                holds.append(hold)
        text = NO_CARRIER_BYTES * 10 / rate
        if not holds:
            print("%8d  %12s  %12.3f s" % (rate, "no figure", text))
            continue
        held = statistics.median(holds)
        print("%8d  %10.3f s  %12.3f s  %+.3f s" % (rate, held, text, held - text))


if __name__ == "__main__":
    main()
