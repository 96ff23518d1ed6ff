#!/usr/bin/env bash
# Makes the two packages with CPack, each from a plain configure as a
# distribution packager runs it (no preset; the default Release build, no
# tests): the Debian package of the Linux build and the zip of the Windows
# build. Then tests them as a host developer uses them: unpacks each, builds
# the example host against it (CMake's find_package and pkg-config for the
# .deb, mingw-w64 for the zip), runs it (the Windows one under Wine), and
# runs lintian on the .deb. Ends with the tests' "N passed, N failed" line.
#
# The packages land in build/package/ (ZEB_PACKAGE_BUILD_ROOT names another
# folder); ZEB_PACKAGE_ONLY=linux or windows makes one of them.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages "${ZEB_PACKAGE_PACKAGES[@]}"

jobs=${ZEB_JOBS:-$(nproc)}
out=${ZEB_PACKAGE_BUILD_ROOT:-build/package}
only=${ZEB_PACKAGE_ONLY:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# make_package <name> <configure arguments...>: prints the package's path.
make_package() {
  local name=$1 dir=$out/$1
  shift
  echo "== package $name: configure and build" >&2
  if ! cmake -S "$root" -B "$dir" "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log" >&2
    return 1
  fi
  cmake --build "$dir" -j "$jobs" >&2 || return 1
  echo "== package $name: cpack" >&2
  rm -rf "$dir/packages"
  (cd "$dir" && cpack) >"$dir.cpack.log" 2>&1 || {
    cat "$dir.cpack.log" >&2
    return 1
  }
  local made
  made=$(find "$dir/packages" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \))
  cp "$made" "$out/"
  echo "$out/$(basename "$made")"
}

status=0
deb="" zip=""
if [ "$only" != windows ]; then
  deb=$(make_package linux -DCMAKE_INSTALL_PREFIX=/usr) || status=1
fi
if [ "$only" != linux ]; then
  zip=$(make_package windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake") ||
    status=1
fi

# The version and interface number the packages were made with.
facts=""
for candidate in "$out"/linux/zeb_package_facts.cmake "$out"/windows/zeb_package_facts.cmake; do
  [ -z "$facts" ] && [ -f "$candidate" ] && facts=$candidate
done
echo "== package tests"
tests=$out/tests
rm -rf "$tests"
if ! cmake -S tests/package/packages -B "$tests" -DZEB_DEB="$deb" -DZEB_ZIP="$zip" \
    -DZEB_PACKAGE_FACTS="$facts" >"$tests.configure.log" 2>&1; then
  cat "$tests.configure.log"
  echo "0% tests passed, 1 tests failed out of 1"
  exit 1
fi
ctest --test-dir "$tests" -j "$jobs" --no-tests=error --output-on-failure || status=1

echo
for package in $deb $zip; do
  echo "package: $package"
done
missing=0
if [ "$only" != windows ] && [ -z "$deb" ]; then missing=1; fi
if [ "$only" != linux ] && [ -z "$zip" ]; then missing=1; fi
if [ "$missing" -ne 0 ]; then
  # A package that was not made fails the run whatever its tests said.
  echo "0% tests passed, 1 tests failed out of 1 (a package was not made)"
  exit 1
fi
exit $status
