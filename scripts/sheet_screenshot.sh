#!/usr/bin/env bash
# Makes docs/zeb-sheet.png again, the README's picture of zeb sheet: runs
# the README's tour as the test command does (tests/zeb_tool/readme_tour.py)
# and has headless chromium show the page the tour made
# (tests/zeb_tool/sheet_screenshot.py, which the test command runs too).
#
#   scripts/sheet_screenshot.sh [BIN_DIR]   (default build/linux-asan/bin)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages python3 chromium
bin=${1:-build/linux-asan/bin}
if [ ! -x "$bin/zeb" ]; then
  echo "error: no zeb in $bin: build it first (cmake --build --preset linux-asan --target zeb)" >&2
  exit 1
fi
work=build/sheet-screenshot
python3 tests/zeb_tool/readme_tour.py README.md "$bin" "$work"
python3 tests/zeb_tool/sheet_screenshot.py "$work/zeb-sheet.html" docs/zeb-sheet.png
