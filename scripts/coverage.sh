#!/usr/bin/env bash
# Measures which lines and branches of the library the tests run: builds the
# Linux build with gcov instrumentation (preset linux-coverage), runs every
# test, and prints line and branch coverage of the library's sources and of
# the POSIX layer of the Win32 file functions, each on its own, with the
# lines no test runs. Sources that this platform does not compile, and lines
# that no test can reach on it, are named with the reason, not left out
# silently.
#
#   COVERAGE_BUILD_DIR build folder (default build/linux-coverage)
#
# Branch figures leave out the branches the compiler adds for exceptions
# thrown by called code. The counters are updated atomically (the preset's
# -fprofile-update=atomic), as the concurrency tests run many threads.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages "${ZEB_TEST_PACKAGES[@]}" "${ZEB_COVERAGE_PACKAGES[@]}"

build=${COVERAGE_BUILD_DIR:-build/linux-coverage}
jobs=${ZEB_JOBS:-$(nproc)}
src=tarnix/zeb/storage/src
layer=$src/posix

echo "== coverage: configure and build ($build)"
mkdir -p "$(dirname "$build")"
if ! cmake --preset linux-coverage -B "$build" >"$build.configure.log" 2>&1; then
  cat "$build.configure.log"
  exit 1
fi
# A target that does not build is named and fails the run, but the rest is
# still measured.
build_status=0
if ! cmake --build "$build" -j "$jobs" -- -k; then
  build_status=1
  echo "warning: some targets did not build; coverage is of the tests that did"
fi

# Counts from an earlier run would add up with this one.
find "$build" -name '*.gcda' -delete
echo "== coverage: test"
ctest --test-dir "$build" -j "$jobs" --no-tests=error --output-on-failure \
  >"$build/ctest.log" 2>&1
test_status=$?
grep -E '^[0-9]+% tests passed' "$build/ctest.log" || tail -n 20 "$build/ctest.log"
[ "$test_status" -eq 0 ] || echo "warning: some tests failed (see $build/ctest.log); coverage is of the tests that ran"

# report <title> <gcovr filter arguments...>
report() {
  local title=$1
  shift
  echo
  echo "== coverage: $title"
  gcovr --root . "$build" "$@" \
    --exclude-throw-branches --exclude-unreachable-branches \
    --txt "$build/coverage-$title.txt" --json "$build/coverage-$title.json" \
    --print-summary >"$build/coverage-$title-summary.txt" 2>"$build/coverage-$title.err" || {
    cat "$build/coverage-$title.err"
    return 1
  }
  python3 - "$build/coverage-$title.json" "$@" <<'PY'
import json, os, re, sys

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

# Lines that no test can reach on this platform, with the reason. Each is
# found by a pattern that matches a line of an unrun stretch of lines or the
# line just before it (the condition that guards it), so that moving code
# keeps the reason with it. These lines still count in the figures.
UNREACHABLE = {
    "tarnix/zeb/storage/src/posix/handle_table.cc": [
        (r"g_next_fresh == kMaxSlots",
         "the table's 2^20 slots would need more descriptors than Linux"
         " gives a process (fs.nr_open, 2^20 by default, less the standard"
         " streams)"),
        (r"pthread_atfork\(",
         "pthread_atfork fails only when memory for the handlers runs out"),
    ],
    "tarnix/zeb/storage/src/posix/win32_file_posix.cc": [
        (r"case ENOENT:",
         "ENOENT comes only from calls on a path, which pathError maps;"
         " no call on a descriptor the layer makes gives it"),
        (r"case EBADF:",
         "the layer calls the system only with descriptors it holds open"),
        (r"case ENOMEM:",
         "the kernel out of memory for an open, read or write; no test can"
         " bring that about"),
        (r"F_SETFL, status & ~O_NONBLOCK",
         "fcntl F_GETFL/F_SETFL fails only for a bad descriptor, and this"
         " one was just opened"),
    ],
}

def reason_for(name, source, stretch):
    """The reason the lines of `stretch` cannot run, or None."""
    for pattern, reason in UNREACHABLE.get(name, []):
        for number in range(stretch[0] - 1, stretch[-1] + 1):
            if 1 <= number <= len(source) and re.search(pattern, source[number - 1]):
                return reason
    return None

def stretches(numbers):
    out = []
    for n in numbers:
        if out and n == out[-1][-1] + 1:
            out[-1].append(n)
        else:
            out.append([n])
    return out

data = json.load(open(sys.argv[1]))
print(f"{'file':48} {'lines':>16} {'branches':>16}")
gaps = []
unreachable = []
for f in sorted(data["files"], key=lambda f: f["file"]):
    code = [l for l in f["lines"] if not l["gcovr/noncode"] and not l["gcovr/excluded"]]
    run = [l for l in code if l["count"] > 0]
    branches = [(l["line_number"], b) for l in code for b in l["branches"]]
    taken = [b for _, b in branches if b["count"] > 0]
    print(f"{f['file']:48} {len(run):>5}/{len(code):<4} {percent(len(run), len(code))}"
          f" {len(taken):>5}/{len(branches):<4} {percent(len(taken), len(branches))}")
    missed = sorted(l["line_number"] for l in code if l["count"] == 0)
    untaken = sorted({n for n, b in branches if b["count"] == 0})
    source = open(f["file"], encoding="utf-8").read().splitlines()
    for pattern, _ in UNREACHABLE.get(f["file"], []):
        if not any(re.search(pattern, line) for line in source):
            print(f"warning: {f['file']}: no line matches {pattern!r} any more")
    excused = []
    for stretch in stretches(missed):
        reason = reason_for(f["file"], source, stretch)
        if reason is not None:
            excused.append((stretch, reason))
            missed = [n for n in missed if n not in stretch]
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
with open(sys.argv[1].replace(".json", "-unreachable.txt"), "w") as out:
    if unreachable:
        print("not reachable on this platform:")
    for name, stretch, reason in unreachable:
        what = "line" if len(stretch) == 1 else "lines"
        line = f"{name}: {what} {ranges(stretch)}: {reason}"
        print("  " + line)
        out.write(line + "\n")

# Sources of this part that produced no data at all: named, not dropped.
measured = {f["file"] for f in data["files"]}
args = sys.argv[2:]
filters = [args[i + 1] for i in range(len(args) - 1) if args[i] == "--filter"]
excludes = [args[i + 1] for i in range(len(args) - 1) if args[i] == "--exclude"]
why = {
    "tarnix/zeb/storage/src/win32/dll_main.cc":
        "the Windows DLL entry point, compiled into the Windows build only",
}
unmeasured = []
for top in filters:
    for folder, _, names in os.walk(top.rstrip("/")):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith(".cc") and path not in measured and \
                    not any(re.match(e, path) for e in excludes):
                unmeasured.append(path)
with open(sys.argv[1].replace(".json", "-unmeasured.txt"), "w") as out:
    if unmeasured:
        print("not measured on this platform:")
    for path in sorted(unmeasured):
        line = f"{path}: {why.get(path, 'no build of this platform runs it')}"
        print("  " + line)
        out.write(line + "\n")
PY
}

status=0
rm -f "$build"/coverage-*
report library --filter "$src/" --exclude "$layer/" || status=1
report posix-layer --filter "$layer/" || status=1

echo
echo "== coverage summary"
for title in library posix-layer; do
  [ -f "$build/coverage-$title-summary.txt" ] || continue
  sed -n "s/^\(lines\|branches\): /$title \1: /p" "$build/coverage-$title-summary.txt"
  sed "s/^/$title not measured: /" "$build/coverage-$title-unmeasured.txt" 2>/dev/null
  sed "s/^/$title not reachable: /" "$build/coverage-$title-unreachable.txt" 2>/dev/null
done
echo "reports: $build/coverage-*.txt"
[ "$test_status" -eq 0 ] || status=1
[ "$build_status" -eq 0 ] || status=1
exit $status
