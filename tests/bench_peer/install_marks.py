#!/usr/bin/env python3
"""Where a silent install's time goes, from the marks of its /LOG= lines.

    install_marks.py RUNS [FLUSHES]

RUNS holds one line per install: the process's start and end in nanoseconds since the epoch
(as `date +%s%N` gives them) and its log. Each step is the time between two of the log's
lines (local time, to the millisecond), the first and last from the process's own start and
end. Prints the median of each step over the runs, with its minimum and maximum.
FLUSHES, when given, is strace's record (-T) of one more install's fsync calls: their count
and their time, which fall inside the steps that write the journal.
"""
import datetime
import re
import statistics
import sys

STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (.*)$")

# (step, the line that ends it): each step runs from the end of the one before.
STEPS = [
    ("Wine starts the process, up to the log's first line", "start:"),
    ("integrity check (CRC-32 of the whole exe)", "integrity:"),
    ("the check's thread joined, the silent install begins", "folder:"),
    ("earlier journal looked for, archive listed, disk space checked, journal opened and flushed, "
     "marker INI recorded and written", "marker written:"),
    ("install folder made and recorded, archive recorded and written to it (8 MB)", "archive written:"),
    ("extraction, each file recorded and flushed in the journal first", "last extracted:"),
    ("uninstaller image written (recorded and flushed first), uninstall key made", "registry value:"),
    ("registry values written (ten)", "last registry value:"),
    ("archive deleted, finished journal written and flushed, in-progress journal committed", "end:"),
    ("the process ends (Wine tears it down)", None),
]


def seconds(stamp):
    return datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S.%f").timestamp()


def marks(log):
    """The time of each mark of STEPS in one log, in seconds."""
    lines = []
    with open(log, encoding="utf-8") as f:
        for line in f:
            match = STAMP.match(line.rstrip("\r\n"))
            if match:
                lines.append((seconds(match.group(1)), match.group(2)))

    def first(prefix):
        return next(t for t, text in lines if text.startswith(prefix))

    def last(prefix):
        return [t for t, text in lines if text.startswith(prefix)][-1]

    found = {}
    for _, mark in STEPS[:-1]:
        found[mark] = last(mark[5:]) if mark.startswith("last ") else first(mark)
    if not next(text for _, text in reversed(lines)).startswith("end: success"):
        raise SystemExit("install_marks: %s does not end in success" % log)
    return found


def step_times(start, end, log):
    found = marks(log)
    times, before = [], start
    for _, mark in STEPS:
        at = found[mark] if mark else end
        times.append((at - before) * 1000)
        before = at
    return times


def flush_summary(path):
    calls = [float(m.group(1)) for m in re.finditer(r"fsync\(.*<(\d+\.\d+)>", open(path).read())]
    return len(calls), sum(calls) * 1000


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    runs = []
    for line in open(sys.argv[1]):
        start, end, log = line.split(maxsplit=2)
        runs.append(step_times(int(start) / 1e9, int(end) / 1e9, log.strip()))
    print("| step | median | min to max |")
    print("|---|---|---|")
    for index, (step, _) in enumerate(STEPS):
        values = [run[index] for run in runs]
        print("| %s | %.0f ms | %.0f to %.0f ms |" % (step, statistics.median(values), min(values), max(values)))
    totals = [sum(run) for run in runs]
    print("| whole process | %.0f ms | %.0f to %.0f ms |" % (statistics.median(totals), min(totals), max(totals)))
    if len(sys.argv) == 3:
        try:
            count, total = flush_summary(sys.argv[2])
            print("journal and file flushes (fsync, one install under strace): %d calls, %.0f ms" % (count, total))
        except OSError:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
