#!/usr/bin/env python3
"""How fast the door's files scale, each figure next to the system's own
tool on the same file in the same run, as a ratio.

- Screening: the duplicate scan of a phone directory of each of the
  --records sizes (60 bytes a record, numbers written with and without
  punctuation), against `cat FILE > /dev/null`, and its peak memory.
- The bad-number check of a file of each of the --lines sizes, against
  `grep -c -F NUMBER FILE`, and its peak memory against the file's size
  and against the same check of a file of ten lines (memory that stays
  flat shows no growth).
- dirscrub of directories of each of the --scrub-records sizes (half of
  the records holding punctuation), against the flushed copy that puts a
  new file in the old one's place (`dd if=dir of=dir.new bs=1M conv=fsync
  && mv dir.new dir`) and against `cp` of the file into a new one, with
  its peak memory. Each run starts from the unconverted directory with the
  disk's queue emptied first.

The chosen number matches nothing, so every check reads its whole file,
but its last four digits are those of some stored numbers and entries, so
the check reads those as numbers. Files are built in a scratch directory
and read once before the timing, so every tool reads from the page cache.
A program and its reference take turns, each going first in every other
round, so that a busy moment of the machine falls on both alike. Each
figure is the median of --runs rounds; the ratio is of the medians, with
the lowest and the highest ratio of one round beside it to show the noise.

The probe is a whole process, as the tools are, and loads the door's
number library (libphonenumber, with protobuf and ICU) before it checks:
a few milliseconds that the door spends once a visit whatever it checks
(bench/numbering.py shows them). So each check is also shown with that
load taken out: its time less that of the probe doing nothing, plus that
of a program that links nothing (plain_probe), all taken in the same
rounds. The goals are on that figure. Prints figures; it never fails on
one.

  /usr/bin/python3 bench/files.py [--build build] [--runs 5]
      [--records 1000000,5000000,20000000] [--lines 100000,1000000,10000000]
      [--scrub-records 1000000,5000000,20000000]
      [--probe PATH] [--dirscrub PATH] [--dir DIR]

A size list may be empty (--scrub-records "") to leave that part out.
--probe and --dirscrub time other builds (an older one, to compare);
peak memory and the library's load are still taken with the programs of
--build.
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
# No stored number or entry is 555 1234 (see number_parts), but some end
# in 1234.
CHOSEN = "2125551234"
# Number fields as sysops' directories hold them: plain, with an area code
# in parentheses, with hyphens, seven digits with blanks around.
FIELD_FORMS = ("{a}{p}{s}  ", "({a}){p}{s}", "{a}-{p}-{s}", " {p}-{s}   ")


class BenchError(Exception):
    pass


def number_parts(i):
    return {"a": f"{200 + i % 700:03d}", "p": f"{300 + i % 600:03d}",
            "s": f"{1000 + i % 8999:04d}"}


def phone_record(i, punctuated):
    form = FIELD_FORMS[i % len(FIELD_FORMS)] if punctuated else FIELD_FORMS[0]
    field = form.format(**number_parts(i)).encode()
    name = f"Caller {i}".encode()
    return (field + bytes([len(name)]) + name.ljust(35, b" ") + b"12-20-26" +
            (i % 65536).to_bytes(2, "little") + b"\0\0")


def write_repeated(path, head, items, count):
    """head, then count items taken from items over and over."""
    block = b"".join(items)
    with open(path, "wb") as f:
        f.write(head)
        whole, rest = divmod(count, len(items))
        for _ in range(whole):
            f.write(block)
        f.write(b"".join(items[:rest]))


def write_directory(path, records, punctuated_share):
    items = [phone_record(i, i % 100 < punctuated_share * 100) for i in range(10000)]
    write_repeated(path, b"", items, records)


def write_bad_numbers(path, lines):
    """A title and entries of seven digits, every third one of ten."""
    def entry(i):
        parts = number_parts(i)
        return ((parts["a"] if i % 3 == 0 else "") + parts["p"] + parts["s"]).encode() + b"\r\n"

    title = b"%%% Tessaly 1.25R  -  Bad Number Control File %%%\r\n"
    write_repeated(path, title, [entry(i) for i in range(10000)], lines - 1)


def run_timed(command, cwd=None, stdin_bytes=b"", expect=None):
    """Runs command to its end; returns the seconds it took. Output goes
    nowhere unless expect is to be found in it."""
    started = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, input=stdin_bytes, stderr=subprocess.PIPE,
                            stdout=subprocess.PIPE if expect else subprocess.DEVNULL)
    elapsed = time.perf_counter() - started
    if result.returncode not in (0, 1):  # grep -c counting nothing ends with 1
        raise BenchError(f"{command[0]} ended with {result.returncode}: {result.stderr.decode()}")
    if expect is not None and expect not in result.stdout.decode():
        raise BenchError(f"{' '.join(map(str, command))} printed {result.stdout.decode()!r}")
    return elapsed


def peak_kilobytes(args, command, cwd=None, stdin_bytes=b""):
    """The peak resident memory of command in kilobytes, as the probe
    measures it."""
    result = subprocess.run([args.peak_probe, "peak", *command], cwd=cwd, input=stdin_bytes,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for line in result.stderr.decode().splitlines():
        if line.startswith("peak-kb "):
            return int(line.split()[1])
    raise BenchError(f"no peak from {command[0]}: {result.stderr.decode()}")


def take_turns(runs, *timed):
    """Runs each of the timed functions once a round for runs rounds, the
    order turned round by one every round; the seconds of each, by round."""
    seconds = [[] for _ in timed]
    for round_ in range(runs):
        for i in range(len(timed)):
            which = (i + round_) % len(timed)
            seconds[which].append(timed[which]())
    return seconds


def show(what, seconds, reference_name, reference, goal):
    """One figure: the medians of the rounds, their ratio, and the spread
    of the rounds' own ratios."""
    ratios = sorted(s / r for s, r in zip(seconds, reference))
    median, median_reference = statistics.median(seconds), statistics.median(reference)
    print(f"{what:<40} {median * 1000:8.1f} ms   {reference_name:<8} {median_reference * 1000:8.1f}"
          f" ms   {median / median_reference:5.2f}x  ({ratios[0]:.2f}-{ratios[-1]:.2f})"
          f"   goal {goal}")


def timed_check(args, what, command, expect, reference_name, reference, goal):
    """The probe's check against the reference command, taking turns with
    the probe doing nothing and a plain program; prints the figure of the
    whole process and the one without the library's load."""
    check, ref, none, plain = take_turns(
        args.runs,
        lambda: run_timed([args.probe, *command], expect=expect),
        lambda: run_timed(reference),
        lambda: run_timed([args.peak_probe, "none"]),
        lambda: run_timed([args.plain_probe]))
    show(what, check, reference_name, ref, "-")
    without_load = [c - n + p for c, n, p in zip(check, none, plain)]
    show("  without the number library's load", without_load, reference_name, ref, goal)


def show_peak(peak, size_kb, base):
    print(f"{'  peak memory':<40} {peak / 1024:8.1f} MiB  file     {size_kb / 1024:8.1f} MiB"
          f"   {peak / size_kb:5.2f}x   goal flat: {(peak - base) / 1024:+.1f} MiB over a"
          f" small file ({base / 1024:.1f} MiB)")


def tool(name):
    found = shutil.which(name)
    if not found:
        raise BenchError(f"{name} is not installed")
    return found


def bench_screening(args, work, records):
    directory = work / "phone.dir"
    small = work / "small.dir"
    write_directory(directory, records, 0.75)
    write_directory(small, 10, 0.75)
    subprocess.run([tool("cat"), directory], stdout=subprocess.DEVNULL, check=True)
    size = directory.stat().st_size
    timed_check(args, f"scan, {records:,} records ({size / 1e6:.0f} MB)",
                ["scan", directory, CHOSEN], "clear", "cat", [tool("cat"), directory],
                "at most 1.3x")
    peak = peak_kilobytes(args, [args.probe, "scan", directory, CHOSEN])
    base = peak_kilobytes(args, [args.probe, "scan", small, CHOSEN])
    show_peak(peak, size / 1024, base)
    directory.unlink()
    small.unlink()


def bench_bad_numbers(args, work, lines):
    bad = work / "bad.num"
    small = work / "small.num"
    write_bad_numbers(bad, lines)
    write_bad_numbers(small, 10)
    subprocess.run([tool("cat"), bad], stdout=subprocess.DEVNULL, check=True)
    timed_check(args, f"bad-number check, {lines:,} lines", ["badnumber", bad, CHOSEN], "passed",
                "grep -c", [tool("grep"), "-c", "-F", CHOSEN[3:], bad], "at most 1.5x")
    peak = peak_kilobytes(args, [args.probe, "badnumber", bad, CHOSEN])
    base = peak_kilobytes(args, [args.probe, "badnumber", small, CHOSEN])
    show_peak(peak, bad.stat().st_size / 1024, base)
    bad.unlink()
    small.unlink()


def bench_dirscrub(args, work, records):
    scrub_dir = work / "scrub"
    scrub_dir.mkdir()
    (scrub_dir / "ts.cfg").write_bytes(b"USERDIR phone.dir\r\n")
    master = work / "master.dir"
    target = scrub_dir / "phone.dir"
    write_directory(master, records, 0.5)

    # Each run starts from the unconverted directory, with nothing of the
    # copy waiting to go to disk, so no run's flush waits for another's.
    def restore():
        shutil.copyfile(master, target)
        os.sync()

    copy = work / "copy.dir"

    # cp onto the copy of the run before would only overwrite blocks the
    # file system already holds: each run copies into a new file.
    def fresh_copy():
        copy.unlink(missing_ok=True)
        os.sync()
        return run_timed([tool("cp"), master, copy])

    dd, mv = (shlex.quote(tool(name)) for name in ("dd", "mv"))
    flushed_copy = [tool("sh"), "-c", f"{dd} if=phone.dir of=phone.dir.new bs=1M conv=fsync"
                    f" && {mv} phone.dir.new phone.dir"]

    def scrub_run():
        restore()
        return run_timed([args.dirscrub], cwd=scrub_dir, stdin_bytes=b"\r",
                         expect="Conversion Completed!")

    def flushed_run():
        restore()
        return run_timed(flushed_copy, cwd=scrub_dir)

    scrubs, flushed, cp = take_turns(args.runs, scrub_run, flushed_run, fresh_copy)
    size = master.stat().st_size
    show(f"dirscrub, {records:,} records ({size / 1e6:.0f} MB)", scrubs, "dd+mv", flushed,
         "at most 1.3x")
    show("  against a copy into a new file", scrubs, "cp", cp, "-")
    restore()
    peak = peak_kilobytes(args, [args.dirscrub], cwd=scrub_dir, stdin_bytes=b"\r")
    print(f"{'  peak memory':<40} {peak / 1024:8.1f} MiB  file     {size / 2**20:8.1f} MiB"
          f"   {peak * 1024 / size:5.2f}x   goal flat")
    shutil.rmtree(scrub_dir)
    master.unlink()
    copy.unlink(missing_ok=True)


def counts(text):
    """A comma-separated list of counts, such as 1000000,5000000; may be
    empty."""
    return [int(count) for count in text.split(",") if count.strip()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--probe", help="the files_probe whose checks are timed")
    parser.add_argument("--dirscrub")
    parser.add_argument("--dir", help="where the scratch files go (default: the system's temp)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--records", type=counts, default=[1_000_000, 5_000_000, 20_000_000])
    parser.add_argument("--lines", type=counts, default=[100_000, 1_000_000, 10_000_000])
    parser.add_argument("--scrub-records", type=counts,
                        default=[1_000_000, 5_000_000, 20_000_000])
    args = parser.parse_args()
    # Peak memory is always taken by the probe of --build, which knows how.
    args.peak_probe = str(Path(args.build) / "bench" / "files_probe")
    args.plain_probe = str(Path(args.build) / "bench" / "plain_probe")
    args.probe = args.probe or args.peak_probe
    args.dirscrub = args.dirscrub or str(Path(args.build) / "dirscrub" / "dirscrub")
    # dirscrub and the probe's peak run in the scratch directory.
    programs = (args.peak_probe, args.plain_probe, args.probe, args.dirscrub)
    args.peak_probe, args.plain_probe, args.probe, args.dirscrub = (
        os.path.abspath(program) for program in programs)
    for program in (args.peak_probe, args.plain_probe, args.probe, args.dirscrub):
        if not os.access(program, os.X_OK):
            print(f"files.py: {program} is not built", file=sys.stderr)
            return 1
    print(f"{'figure':<40} {'median':>11}   {'reference':<8} {'median':>11}   ratio"
          f"  (rounds)      goal; {args.runs} rounds")
    work = Path(tempfile.mkdtemp(prefix="tessaly-bench-", dir=args.dir))
    try:
        for records in args.records:
            bench_screening(args, work, records)
        for lines in args.lines:
            bench_bad_numbers(args, work, lines)
        for records in args.scrub_records:
            bench_dirscrub(args, work, records)
    except BenchError as error:
        print(f"files.py: {error}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
