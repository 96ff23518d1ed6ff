#!/usr/bin/env bash
# zeb sheet against ImageMagick's montage on the same pictures, in one run:
# a store of ZEB_BENCH_SHEET_COUNT bitmaps of 256 x 256, every other one
# gray and rgb; `zeb sheet` makes its page of them all, against `zeb export`
# of each to PNG followed by montage of those PNGs into contact sheets of
# the same 160-pixel thumbnails (the export's time counted on montage's
# side). The two sides take turns, each run starting with the other one,
# and each figure is the min/median/max of ZEB_BENCH_SHEET_RUNS runs: wall
# time and peak resident memory (the kernel's maximum RSS of the run, by GNU
# time). Then headless chromium opens the page (its pictures load lazily):
# the page's own navigation timing (bench/sheet_open_time.py). Goals: time
# at most montage's, memory at most a tenth of it. A
# missed goal is printed, not failed: the figures depend on the machine.
#
#   sheet_bench.sh ZEB
#     ZEB_BENCH_SHEET_COUNT=10000 (default)  ZEB_BENCH_SHEET_RUNS=3 (default)
#     ZEB_BENCH_SHEET_DIR: where the files go (default a fresh folder under
#       TMPDIR, removed at the end)
#
# Debian's ImageMagick policy caps its pixel cache (256 MiB of memory, 1 GiB
# of disk), which 10,000 pictures read at once exceed: montage takes them
# 625 at a time, one sheet of 25 x 25 each, with each picture shrunk as it
# is read ([160x160]), which is how montage holds the least.
set -euo pipefail

zeb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bench_dir=$(cd "$(dirname "$0")" && pwd)
count=${ZEB_BENCH_SHEET_COUNT:-10000}
runs=${ZEB_BENCH_SHEET_RUNS:-3}
batch=625
work=${ZEB_BENCH_SHEET_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/zeb-sheet-bench.XXXXXX")}
trap 'rm -rf "$work"' EXIT
cd "$work"

# The store's files, written by name: a smooth picture of its own for each
# of 16 kinds, so that PNGs of both sides stay small.
mkdir store
python3 - "$count" <<'PY'
import shutil, sys
count = int(sys.argv[1])
kinds = {}
for kind in range(16):
    for bands, code, extension in ((1, 5, "gray"), (3, 6, "rgb")):
        rows = bytearray()
        for y in range(256):
            for x in range(256):
                for band in range(bands):
                    rows.append((x * (kind + 1 + band) // 4 + y * (16 - kind) // 4) & 255)
        name = "kind-%d.%s" % (kind, extension)
        with open(name, "wb") as f:
            f.write(rows)
        kinds[(kind, extension)] = (name, code)
for bitmap in range(1, count + 1):
    extension = "gray" if bitmap % 2 else "rgb"
    name, code = kinds[(bitmap % 16, extension)]
    shutil.copyfile(name, "store/zeb_%d_256_256_%d_0_0_0.%s" % (code, bitmap, extension))
PY
rm -f kind-*

# "<seconds> <KiB>" of one run of a command, which must succeed.
once() {
  /usr/bin/time -f "%e %M" -o figures.txt "$@" >/dev/null
  cat figures.txt
}

sheet_side() {
  "$zeb" --store store -q sheet --out sheet.html
}

# Every bitmap exported as its own PNG, then the sheets of them.
montage_side() {
  rm -rf png montage-*.png
  local id
  for id in $(seq 1 "$count"); do
    mkdir -p "png/$(((id - 1) / batch))"
    "$zeb" --store store -q export "$id" "png/$(((id - 1) / batch))/$id.png"
  done
  local folder
  for folder in png/*; do
    montage "$folder/*.png[160x160]" -tile 25x25 -geometry +2+2 \
      "montage-$(basename "$folder").png"
  done
}
export -f montage_side sheet_side
export zeb count batch

zeb_times=() zeb_memory=() im_times=() im_memory=()
for run in $(seq 1 "$runs"); do
  # Odd runs start with zeb, even runs with montage.
  for side in $([ $((run % 2)) -eq 1 ] && echo "zeb montage" || echo "montage zeb"); do
    if [ "$side" = zeb ]; then
      read -r seconds memory <<<"$(once bash -c sheet_side)"
      zeb_times+=("$seconds") zeb_memory+=("$memory")
    else
      read -r seconds memory <<<"$(once bash -c montage_side)"
      im_times+=("$seconds") im_memory+=("$memory")
    fi
  done
done

pictures=$(grep -o 'src="data:image/png' sheet.html | wc -l)
if [ "$pictures" -ne "$count" ]; then
  echo "the sheet holds $pictures pictures, not $count" >&2
  exit 1
fi

# "min/median/max" of numbers.
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mibs() { for k in "$@"; do awk -v k="$k" 'BEGIN { printf "%.1f\n", k / 1024 }'; done; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "missed") }'; }

time_ratio=$(ratio "$(median "${zeb_times[@]}")" "$(median "${im_times[@]}")")
memory_ratio=$(ratio "$(median "${zeb_memory[@]}")" "$(median "${im_memory[@]}")")
echo "# zeb sheet against zeb export + montage ($(montage -version | head -1 | cut -d' ' -f3)), $count bitmaps of 256x256, $runs runs"
echo
echo "| side | s min/median/max | MiB min/median/max | page or sheets |"
echo "| --- | ---: | ---: | ---: |"
echo "| zeb sheet | $(spread "${zeb_times[@]}") | $(spread $(mibs "${zeb_memory[@]}")) | 1 page, $(( $(stat -c %s sheet.html) / 1024 )) KiB |"
echo "| zeb export + montage | $(spread "${im_times[@]}") | $(spread $(mibs "${im_memory[@]}")) | $(ls montage-*.png | wc -l) sheets, $(( $(cat montage-*.png | wc -c) / 1024 )) KiB |"
echo
python3 "$bench_dir/sheet_open_time.py" sheet.html "$runs"
echo
echo "median time ratio $time_ratio (goal <= 1: $(verdict "$time_ratio" 1)), median memory ratio $memory_ratio (goal <= 0.1: $(verdict "$memory_ratio" 0.1))"
