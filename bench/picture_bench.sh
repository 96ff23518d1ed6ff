#!/usr/bin/env bash
# PNG and TIFF export and import of the zeb tool, side by side in one run
# with libvips (Debian's libvips-tools) on the same pixels and at the same
# compression: PNG at zlib level 6 with libpng's adaptive filters (vips
# filter=all), TIFF with deflate at level 6 and the horizontal predictor.
# Each figure is the best of ZEB_BENCH_PICTURE_RUNS runs: wall time, peak
# resident memory (the kernel's maximum RSS of the process, by GNU time) and the
# file's size.
#
#   picture_bench.sh ZEB
#     ZEB_BENCH_PICTURE_RUNS=3 (default)
#     ZEB_BENCH_PICTURE_SIDES="8192 4096": the sides of the gray and the rgb
#       bitmap, 64 MiB and 48 MiB
#     ZEB_BENCH_PICTURE_DIR: where the files go (default a fresh folder under
#       TMPDIR, removed at the end)
#
# The pictures: smooth waves with a little noise, made by vips.
# Export: `zeb export` of the bitmap against `vips rawload` of the same
# bytes saved as the picture. Import: `zeb import` of vips' picture against
# `vips rawsave` of it (decoded and written out raw). Goals: time at most
# vips', memory at most a third of vips', file within 5% of vips' size. A
# missed goal is printed, not failed: the figures depend on the machine.
set -euo pipefail

# (The script works in its own folder: the tool's path is made absolute.)
zeb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runs=${ZEB_BENCH_PICTURE_RUNS:-3}
read -r gray_side rgb_side <<<"${ZEB_BENCH_PICTURE_SIDES:-8192 4096}"
work=${ZEB_BENCH_PICTURE_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/zeb-picture-bench.XXXXXX")}
trap 'rm -rf "$work"' EXIT
cd "$work"

# once <command...>: "<seconds> <KiB>" of one run, which must succeed, by
# GNU time (a small process of its own: its child's peak is the command's).
once() {
  /usr/bin/time -f "%e %M" -o figures.txt "$@" >/dev/null
  cat figures.txt
}

# measure <command...>: "<seconds> <KiB>", the best of `runs` runs each.
measure() {
  local best_time="" best_memory="" seconds memory
  for _ in $(seq 1 "$runs"); do
    read -r seconds memory <<<"$(once "$@")"
    if [ -z "$best_time" ] || awk -v a="$seconds" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
      best_time=$seconds
    fi
    if [ -z "$best_memory" ] || [ "$memory" -lt "$best_memory" ]; then
      best_memory=$memory
    fi
  done
  echo "$best_time $best_memory"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "missed") }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# wave <file> <side> <hfreq> <vfreq>: one band of uchar, 128 +- 100.
wave() {
  vips sines "$1.s.v" "$2" "$2" --hfreq "$3" --vfreq "$4"
  vips linear "$1.s.v" "$1.l.v" 100 128
  vips gaussnoise "$1.n.v" "$2" "$2" --sigma 2 --mean 0
  vips add "$1.l.v" "$1.n.v" "$1.a.v"
  vips cast "$1.a.v" "$1" uchar
  rm -f "$1".?.v
}
wave gray.v "$gray_side" 3 2
wave red.v "$rgb_side" 2 3
wave green.v "$rgb_side" 5 1
wave blue.v "$rgb_side" 1 4
vips bandjoin "red.v green.v blue.v" rgb.v
vips rawsave gray.v gray.raw
vips rawsave rgb.v rgb.raw
rm -f ./*.v

store=$work/store
"$zeb" --store "$store" -q new 1 gray "${gray_side}x$gray_side"
"$zeb" --store "$store" -q new 2 rgb "${rgb_side}x$rgb_side"
"$zeb" --store "$store" -q write 1 gray.raw
"$zeb" --store "$store" -q write 2 rgb.raw

echo "# Pictures against vips $(vips --version | cut -d- -f2): best of $runs runs"
echo
echo "| picture | step | zeb s | vips s | time ratio (goal <= 1) | zeb MiB | vips MiB |" \
     "memory ratio (goal <= 0.33) | zeb bytes | vips bytes | size ratio (goal <= 1.05) |"
echo "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
row() {
  local name=$1 step=$2 zeb_figures=$3 vips_figures=$4 zeb_size=$5 vips_size=$6
  local zt zm vt vm tr mr sr
  read -r zt zm <<<"$zeb_figures"
  read -r vt vm <<<"$vips_figures"
  tr=$(ratio "$zt" "$vt")
  mr=$(ratio "$zm" "$vm")
  if [ -n "$zeb_size" ]; then
    sr=$(ratio "$zeb_size" "$vips_size")
    sr="$sr ($(verdict "$sr" 1.05))"
  else
    zeb_size="-" vips_size="-" sr="-"
  fi
  echo "| $name | $step | $zt | $vt | $tr ($(verdict "$tr" 1)) | $(mib "$zm") | $(mib "$vm") |" \
       "$mr ($(verdict "$mr" 0.3334)) | $zeb_size | $vips_size | $sr |"
}

for picture in "1 gray $gray_side 1" "2 rgb $rgb_side 3"; do
  read -r id name side bands <<<"$picture"
  for format in png tif; do
    if [ "$format" = png ]; then
      options="[compression=6,filter=all]"
    else
      options="[compression=deflate,predictor=horizontal]"
    fi
    zeb_export=$(measure "$zeb" --store "$store" -q export "$id" "zeb.$format")
    vips_export=$(measure vips rawload "$name.raw" "vips.$format$options" "$side" "$side" "$bands")
    row "$name ${side}x$side $format" export "$zeb_export" "$vips_export" \
      "$(stat -c %s "zeb.$format")" "$(stat -c %s "vips.$format")"
    zeb_import=$(measure "$zeb" --store "$store" -q import "$id" "vips.$format")
    vips_import=$(measure vips rawsave "vips.$format" decoded.raw)
    "$zeb" --store "$store" -q read "$id" back.raw
    cmp -s back.raw "$name.raw" || { echo "zeb import of vips.$format changed the pixels" >&2; exit 1; }
    row "$name ${side}x$side $format" import "$zeb_import" "$vips_import" "" ""
    rm -f "zeb.$format" "vips.$format" decoded.raw back.raw
  done
done
