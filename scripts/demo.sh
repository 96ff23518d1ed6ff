#!/usr/bin/env bash
# Builds the zeb tool (preset linux-release) and runs its demo: the
# library's main job end to end, in a fresh temporary store. Installs the
# Debian packages it needs when run as root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages "${ZEB_TOOL_PACKAGES[@]}"

jobs=${ZEB_JOBS:-$(nproc)}
echo "== linux-release: configure and build the zeb tool"
mkdir -p build
# The demo needs neither the tests nor the benchmarks (nor their packages).
if ! cmake --preset linux-release -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCHMARKS=OFF \
    >build/linux-release.configure.log 2>&1; then
  cat build/linux-release.configure.log
  exit 1
fi
cmake --build --preset linux-release -j "$jobs" --target zeb
# The exported pictures go to build/demo (ZEB_DEMO_OUT names another folder).
out=${ZEB_DEMO_OUT:-build/demo}
mkdir -p "$out"
echo
exec build/linux-release/bin/zeb demo --out "$out"
