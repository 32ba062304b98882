#!/usr/bin/env python3
"""What knowing the region's numbers (libphonenumber) costs a visit.

The door is one process per visit, so each figure is a whole process,
the median of --runs runs: processor time (user and system) and peak
memory of
- plain: a program that links nothing of the door's (any program's start);
- none: numbers_probe, which links the door's number rules and with them
  libphonenumber (protobuf, ICU, Abseil), exiting at once: the shared
  libraries loaded, the door without them being plain;
- visit: numbers_probe judging the numbers of a visit (the library's data
  loaded and used, as the menu does once a visit).
Then, in one process, the first judgement (loading the data) and the mean
of later ones. Prints figures and differences; it never fails on a figure.

  /usr/bin/python3 bench/numbering.py [--build build] [--runs 20]
"""

import argparse
import os
import statistics
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent


def measure(command):
    """Processor milliseconds and peak memory (KiB, as the probe reads its
    own) of one run."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed")
    return (usage.ru_utime + usage.ru_stime) * 1000, int(output.split()[-1])


def median_of(command, runs):
    samples = [measure(command) for _ in range(runs)]
    return (statistics.median(s[0] for s in samples), int(statistics.median(s[1] for s in samples)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    bench = Path(args.build) / "bench"
    probe = str(bench / "numbers_probe")
    rows = [("plain", [str(bench / "plain_probe")]), ("none", [probe, "none"]),
            ("visit", [probe, "visit"])]
    figures = {name: median_of(command, args.runs) for name, command in rows}
    print(f"{'process':8} {'cpu ms':>8} {'peak KiB':>9}")
    for name, (cpu, memory) in figures.items():
        print(f"{name:8} {cpu:8.1f} {memory:9d}")
    for name, base in (("none", "plain"), ("visit", "none"), ("visit", "plain")):
        cpu = figures[name][0] - figures[base][0]
        memory = figures[name][1] - figures[base][1]
        print(f"{name} - {base}: {cpu:+.1f} ms, {memory:+d} KiB")
    first, later = subprocess.run([probe, "repeat", "1000"], check=True, capture_output=True,
                                  text=True).stdout.split()
    print(f"judging a visit's numbers: first {float(first) / 1000:.2f} ms (data loaded), "
          f"then {float(later):.0f} us")


if __name__ == "__main__":
    main()
