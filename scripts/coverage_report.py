#!/usr/bin/env python3
"""Reads one part's gcovr JSON report and prints its coverage table.

    coverage_report.py <gcovr json> <the gcovr filter arguments of the part>

Prints line and branch coverage per file, the lines and branches no test
runs, the lines no test can reach on this platform, and the sources of the
part that produced no data at all. Next to the JSON report it writes
<name>-unreachable.txt and <name>-unmeasured.txt, one line each, for the
summary.

Lines that no test can reach are marked in the source itself, so that the
reason moves with the code:

    // COVERAGE_UNREACHABLE: <reason, which may go on over the
    // comment lines that follow>
    if (condition_that_never_holds) {

The marker names the first code line after its comment (with the lines a
condition goes on over). A stretch of unrun lines is excused when a line
the marker names is in it or is the line just before it (the condition that
guards it). Excused lines still count in the figures, as
gcovr measured them; they are only named with their reason instead of as
gaps. A source that no build of this platform compiles says why with a
"// COVERAGE_UNMEASURED: <reason>" comment.
"""
import json
import os
import re
import sys

UNREACHABLE = "COVERAGE_UNREACHABLE:"
UNMEASURED = "COVERAGE_UNMEASURED:"


def ranges(numbers):
    out, start, prev = [], None, None
    for n in numbers + [None]:
        if start is not None and (n is None or n != prev + 1):
            out.append(str(start) if start == prev else f"{start}-{prev}")
            start = None
        if n is not None and start is None:
            start = n
        prev = n
    return ",".join(out)


def percent(done, total):
    return f"{100.0 * done / total:5.1f}%" if total else "    -"


def comment_text(line):
    """The text of a line that is only a // comment, or None."""
    stripped = line.strip()
    return stripped[2:].strip() if stripped.startswith("//") else None


def marker(source, prefix, number):
    """The reason of a `prefix` marker that starts at line `number`, or None;
    the reason goes on over the comment lines that follow, up to one that
    is blank."""
    text = comment_text(source[number - 1])
    if text is None or not text.startswith(prefix):
        return None
    words = [text[len(prefix):].strip()]
    for line in source[number:]:
        more = comment_text(line)
        if not more:
            break
        words.append(more)
    return " ".join(words)


def unreachable_marks(source):
    """{each line of the code a marker names: its reason}. The code is the
    first line after the marker's comment, and the lines it goes on over
    up to one that ends in "{", ";" or ":" (a condition written over
    several lines)."""
    marks = {}
    for number in range(1, len(source) + 1):
        reason = marker(source, UNREACHABLE, number)
        if reason is None:
            continue
        target = number + 1
        while target <= len(source) and comment_text(source[target - 1]) is not None:
            target += 1
        while target <= len(source):
            marks[target] = reason
            if source[target - 1].rstrip().endswith(("{", ";", ":")):
                break
            target += 1
    return marks


def stretches(numbers):
    out = []
    for n in numbers:
        if out and n == out[-1][-1] + 1:
            out[-1].append(n)
        else:
            out.append([n])
    return out


def reason_for(marks, stretch):
    """The reason the lines of `stretch` cannot run, or None."""
    for number in range(stretch[0] - 1, stretch[-1] + 1):
        if number in marks:
            return marks[number]
    return None


def unmeasured_reason(path):
    source = open(path, encoding="utf-8").read().splitlines()
    for number in range(1, len(source) + 1):
        reason = marker(source, UNMEASURED, number)
        if reason is not None:
            return reason
    return "no build of this platform runs it"


def main(report, args):
    data = json.load(open(report))
    print(f"{'file':48} {'lines':>16} {'branches':>16}")
    gaps = []
    unreachable = []
    for f in sorted(data["files"], key=lambda f: f["file"]):
        code = [l for l in f["lines"]
                if not l["gcovr/noncode"] and not l["gcovr/excluded"]]
        run = [l for l in code if l["count"] > 0]
        branches = [(l["line_number"], b) for l in code for b in l["branches"]]
        taken = [b for _, b in branches if b["count"] > 0]
        print(f"{f['file']:48} {len(run):>5}/{len(code):<4} {percent(len(run), len(code))}"
              f" {len(taken):>5}/{len(branches):<4} {percent(len(taken), len(branches))}")
        missed = sorted(l["line_number"] for l in code if l["count"] == 0)
        untaken = sorted({n for n, b in branches if b["count"] == 0})
        source = open(f["file"], encoding="utf-8").read().splitlines()
        marks = unreachable_marks(source)
        excused = []
        for stretch in stretches(missed):
            reason = reason_for(marks, stretch)
            if reason is not None:
                excused.append((stretch, reason))
                missed = [n for n in missed if n not in stretch]
        # A marker whose lines run after all is out of date.
        used = {marks[n] for stretch, _ in excused
                for n in range(stretch[0] - 1, stretch[-1] + 1) if n in marks}
        for reason in sorted(set(marks.values()) - used):
            number = min(n for n, r in marks.items() if r == reason)
            print(f"warning: {f['file']}:{number}: marked unreachable, but it runs")
        if missed or untaken:
            gaps.append((f["file"], missed, untaken))
        unreachable.extend((f["file"], stretch, reason) for stretch, reason in excused)
    if gaps:
        print("not run by any test:")
    elif unreachable:
        print("every other line and branch is run by some test")
    else:
        print("every line and branch is run by some test")
    for name, missed, untaken in gaps:
        if missed:
            print(f"  {name}: lines {ranges(missed)}")
        if untaken:
            print(f"  {name}: a branch not taken at lines {ranges(untaken)}")
    with open(report.replace(".json", "-unreachable.txt"), "w") as out:
        if unreachable:
            print("not reachable on this platform:")
        for name, stretch, reason in unreachable:
            what = "line" if len(stretch) == 1 else "lines"
            line = f"{name}: {what} {ranges(stretch)}: {reason}"
            print("  " + line)
            out.write(line + "\n")

    # Sources of this part that produced no data at all: named, not dropped.
    measured = {f["file"] for f in data["files"]}
    filters = [args[i + 1] for i in range(len(args) - 1) if args[i] == "--filter"]
    excludes = [args[i + 1] for i in range(len(args) - 1) if args[i] == "--exclude"]
    unmeasured = []
    for top in filters:
        for folder, _, names in os.walk(top.rstrip("/")):
            for name in names:
                path = os.path.join(folder, name)
                if name.endswith(".cc") and path not in measured and \
                        not any(re.match(e, path) for e in excludes):
                    unmeasured.append(path)
    with open(report.replace(".json", "-unmeasured.txt"), "w") as out:
        if unmeasured:
            print("not measured on this platform:")
        for path in sorted(unmeasured):
            line = f"{path}: {unmeasured_reason(path)}"
            print("  " + line)
            out.write(line + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
