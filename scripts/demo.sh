#!/usr/bin/env bash
# Builds the zeb tool (preset linux-release) and runs its demo: the
# library's main job end to end, in a fresh temporary store. Installs the
# Debian packages it needs when run as root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_TOOL_PACKAGES[@]}"

jobs=$(zeb_jobs)
echo "== linux-release: configure and build the libraries and the zeb tool"
# The demo needs neither the tests nor the benchmarks (nor their packages).
zeb_configure build/linux-release.configure.log --preset linux-release \
  -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCHMARKS=OFF || exit 1
# Everything the configure builds, the man page too: the README's next step
# installs the build.
cmake --build --preset linux-release -j "$jobs"
# The exported pictures go to build/demo (ZEB_DEMO_OUT names another folder).
out=${ZEB_DEMO_OUT:-build/demo}
mkdir -p "$out"
echo
exec build/linux-release/bin/zeb demo --out "$out"
