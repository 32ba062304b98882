#!/usr/bin/env python3
"""How fast the door's files scale, next to the system's own tools on the
same files in the same run.

- Screening: the duplicate scan of a phone directory of --records records
  (60 bytes each, numbers written with and without punctuation), against
  `cat` of the file.
- The bad-number check of a file of --lines lines, against `grep -c`, and
  its peak memory against the file's size and against the same check of a
  file of ten lines (memory that stays flat shows no growth).
- dirscrub of directories of each of the --scrub-records sizes (half of
  the records holding punctuation), against `cp` of the file into a new
  one and against the flushed copy that puts a new file in the old one's
  place (`dd if=dir of=dir.new bs=1M conv=fsync && mv dir.new dir`), with
  its peak memory. dirscrub and the flushed copy take turns, each run on
  the unconverted directory with the disk's queue emptied first.

The chosen number matches nothing, so every check reads its whole file.
Files are built in a scratch directory and read once before the timing, so
every tool reads from the page cache. Each figure is the median of --runs
runs. Prints figures and ratios; it never fails on a figure.

  /usr/bin/python3 bench/files.py [--build build] [--runs 3]
      [--records 5000000] [--lines 1000000]
      [--scrub-records 1000000,5000000,20000000]
      [--probe PATH] [--dirscrub PATH] [--dir DIR]

--probe and --dirscrub time other builds (an older one, to compare);
peak memory is still taken with the files_probe of --build.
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
CHOSEN = "2125550000"  # no stored number or entry ends in 5550000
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


def median_seconds(runs, command, before=None, **kwargs):
    times = []
    for _ in range(runs):
        if before:
            before()
        times.append(run_timed(command, **kwargs))
    return statistics.median(times)


def show(what, seconds, reference_name, reference, goal):
    print(f"{what:<44} {seconds * 1000:9.1f} ms   {reference_name:<8} {reference * 1000:8.1f} ms"
          f"   {seconds / reference:6.2f}x   goal {goal}")


def tool(name):
    found = shutil.which(name)
    if not found:
        raise BenchError(f"{name} is not installed")
    return found


def bench_screening(args, work):
    directory = work / "phone.dir"
    write_directory(directory, args.records, 0.75)
    subprocess.run([tool("cat"), directory], stdout=subprocess.DEVNULL, check=True)
    probe = median_seconds(args.runs, [args.probe, "scan", directory, CHOSEN], expect="clear")
    cat = median_seconds(args.runs, [tool("cat"), directory])
    size = directory.stat().st_size
    show(f"screening, {args.records:,} records ({size / 1e6:.0f} MB)", probe, "cat", cat,
         "within 3x")
    directory.unlink()


def bench_bad_numbers(args, work):
    bad = work / "bad.num"
    small = work / "small.num"
    write_bad_numbers(bad, args.lines)
    write_bad_numbers(small, 10)
    subprocess.run([tool("cat"), bad], stdout=subprocess.DEVNULL, check=True)
    probe = median_seconds(args.runs, [args.probe, "badnumber", bad, CHOSEN], expect="passed")
    grep = median_seconds(args.runs, [tool("grep"), "-c", "-F", CHOSEN[3:], bad])
    show(f"bad-number check, {args.lines:,} lines", probe, "grep -c", grep, "within 3x")
    size_kb = bad.stat().st_size / 1024
    peak = peak_kilobytes(args, [args.probe, "badnumber", bad, CHOSEN])
    base = peak_kilobytes(args, [args.probe, "badnumber", small, CHOSEN])
    print(f"{'  peak memory':<44} {peak / 1024:9.1f} MiB  file     {size_kb / 1024:8.1f} MiB"
          f"   {peak / size_kb:6.2f}x   goal flat: {(peak - base) / 1024:+.1f} MiB over a"
          f" 10-line file ({base / 1024:.1f} MiB)")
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

    # dirscrub and the flushed copy take turns, each going first in every
    # other round, so that a busy moment of the machine, or memory the
    # other left behind, falls on both alike.
    dd, mv = (shlex.quote(tool(name)) for name in ("dd", "mv"))
    flushed_copy = [tool("sh"), "-c", f"{dd} if=phone.dir of=phone.dir.new bs=1M conv=fsync"
                    f" && {mv} phone.dir.new phone.dir"]
    scrubs, flushed = [], []

    def scrub_run():
        scrubs.append(run_timed([args.dirscrub], cwd=scrub_dir, stdin_bytes=b"\r",
                                expect="Conversion Completed!"))

    def flushed_run():
        flushed.append(run_timed(flushed_copy, cwd=scrub_dir))

    for round_ in range(args.runs):
        turns = (scrub_run, flushed_run) if round_ % 2 == 0 else (flushed_run, scrub_run)
        for run in turns:
            restore()
            run()
    scrub = statistics.median(scrubs)
    cp = median_seconds(args.runs, [tool("cp"), master, copy], before=fresh_copy)
    size = master.stat().st_size
    show(f"dirscrub, {records:,} records ({size / 1e6:.0f} MB)", scrub, "cp", cp, "within 3x")
    show("  against the flushed copy", scrub, "dd+mv", statistics.median(flushed),
         "at most 1.3x")
    restore()
    peak = peak_kilobytes(args, [args.dirscrub], cwd=scrub_dir, stdin_bytes=b"\r")
    print(f"{'  peak memory':<44} {peak / 1024:9.1f} MiB  file     {size / 2**20:8.1f} MiB"
          f"   {peak * 1024 / size:6.2f}x   goal flat")
    shutil.rmtree(scrub_dir)
    master.unlink()
    copy.unlink(missing_ok=True)


def counts(text):
    """A comma-separated list of counts, such as 1000000,5000000."""
    return [int(count) for count in text.split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--probe", help="the files_probe whose checks are timed")
    parser.add_argument("--dirscrub")
    parser.add_argument("--dir", help="where the scratch files go (default: the system's temp)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--records", type=int, default=5_000_000)
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--scrub-records", type=counts,
                        default=[1_000_000, 5_000_000, 20_000_000])
    args = parser.parse_args()
    # Peak memory is always taken by the probe of --build, which knows how.
    args.peak_probe = str(Path(args.build) / "bench" / "files_probe")
    args.probe = args.probe or args.peak_probe
    args.dirscrub = args.dirscrub or str(Path(args.build) / "dirscrub" / "dirscrub")
    # dirscrub and the probe's peak run in the scratch directory.
    args.peak_probe, args.probe, args.dirscrub = (
        os.path.abspath(program) for program in (args.peak_probe, args.probe, args.dirscrub))
    for program in (args.probe, args.peak_probe, args.dirscrub):
        if not os.access(program, os.X_OK):
            print(f"files.py: {program} is not built", file=sys.stderr)
            return 1
    work = Path(tempfile.mkdtemp(prefix="tessaly-bench-", dir=args.dir))
    try:
        bench_screening(args, work)
        bench_bad_numbers(args, work)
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
