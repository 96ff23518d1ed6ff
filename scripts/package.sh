#!/usr/bin/env bash
# Makes the packages as a distribution and a Windows user get them, then
# tests them as a packager and a host developer use them:
#
# - the Debian packages of the Linux build, made as Debian makes them: a
#   copy of this checkout's files (build/ left out) built by
#   dpkg-buildpackage from debian/ (debhelper, the distribution's build and
#   hardening flags, symbols files checked by dpkg-gensymbols);
# - the zip of the Windows build, and the symbols zip of its debug
#   information, made by CPack from a plain configure (no preset, the
#   default Release build, no tests).
#
# The tests (tests/package/packages) check each package's contents, the
# hardening of every binary, lintian at warning level, that a host's own
# stand-in package takes a stand-in's place in a scratch dpkg root, and
# build and run the example host against the packages (CMake and
# pkg-config for the .debs, mingw-w64 and Wine for the zip). Ends with the
# tests' "N passed, N failed" line.
#
# The packages land in build/package/ (ZEB_PACKAGE_BUILD_ROOT names another
# folder); ZEB_PACKAGE_ONLY=linux or windows makes one of them.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_PACKAGE_PACKAGES[@]}"

jobs=${ZEB_JOBS:-$(nproc)}
out=${ZEB_PACKAGE_BUILD_ROOT:-build/package}
only=${ZEB_PACKAGE_ONLY:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# make_debian_packages: builds the Debian packages in $out/linux and prints
# the .changes file that lists them.
make_debian_packages() {
  local dir=$out/linux version source
  version=$(dpkg-parsechangelog -l debian/changelog -S Version) || return 1
  source=$dir/zeb-storage-${version%-*}
  echo "== package linux: dpkg-buildpackage" >&2
  rm -rf "$dir"
  mkdir -p "$source"
  # The checkout's files as they are now, committed or not.
  git ls-files -z --cached --others --exclude-standard |
    grep -zv '^build/' | tar --null -T - -cf - | tar -xf - -C "$source" || return 1
  local profiles=()
  # The Python package (python3-zeb-storage) is built when the source
  # installs one into dist-packages.
  if grep -rqs --include=CMakeLists.txt --exclude-dir=tests -e dist-packages "$source"; then
    profiles=(-Ppkg.zeb-storage.python)
  fi
  if ! (cd "$source" && DEB_BUILD_OPTIONS="parallel=$jobs" \
      dpkg-buildpackage -b -us -uc "${profiles[@]}") >"$dir.build.log" 2>&1; then
    tail -n 80 "$dir.build.log" >&2
    return 1
  fi
  cp "$source"/obj-*/zeb_package_facts.cmake "$dir/" || return 1
  ls "$dir"/*.changes
}

# make_zip: builds the Windows zip with CPack in $out/windows and prints its
# path; the symbols zip lies beside it.
make_zip() {
  local dir=$out/windows
  echo "== package windows: configure and build" >&2
  mkdir -p "$dir"
  zeb_configure "$dir.configure.log" -S "$root" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" || return 1
  cmake --build "$dir" -j "$jobs" >&2 || return 1
  echo "== package windows: cpack" >&2
  rm -rf "$dir/packages"
  (cd "$dir" && cpack) >"$dir.cpack.log" 2>&1 || {
    cat "$dir.cpack.log" >&2
    return 1
  }
  local made
  made=$(find "$dir/packages" -maxdepth 1 -type f -name '*.zip' ! -name '*-symbols.zip')
  cp "$dir"/packages/*.zip "$out/"
  echo "$out/$(basename "$made")"
}

status=0
changes="" zip=""
if [ "$only" != windows ]; then
  changes=$(make_debian_packages) || status=1
fi
if [ "$only" != linux ]; then
  zip=$(make_zip) || status=1
fi

# The version and interface number the packages were made with.
facts=""
for candidate in "$out"/linux/zeb_package_facts.cmake "$out"/windows/zeb_package_facts.cmake; do
  [ -z "$facts" ] && [ -f "$candidate" ] && facts=$candidate
done
echo "== package tests"
tests=$out/tests
rm -rf "$tests"
if ! cmake -S tests/package/packages -B "$tests" -DZEB_CHANGES="$changes" -DZEB_ZIP="$zip" \
    -DZEB_PACKAGE_FACTS="$facts" >"$tests.configure.log" 2>&1; then
  cat "$tests.configure.log"
  echo "0% tests passed, 1 tests failed out of 1"
  exit 1
fi
ctest --test-dir "$tests" -j "$jobs" --no-tests=error --output-on-failure || status=1

echo
if [ -n "$changes" ]; then
  for package in "$(dirname "$changes")"/*.deb; do
    echo "package: $package"
  done
fi
for package in $zip ${zip:+${zip%.zip}-symbols.zip}; do
  echo "package: $package"
done
missing=0
if [ "$only" != windows ] && [ -z "$changes" ]; then missing=1; fi
if [ "$only" != linux ] && [ -z "$zip" ]; then missing=1; fi
if [ "$missing" -ne 0 ]; then
  # A package that was not made fails the run whatever its tests said.
  echo "0% tests passed, 1 tests failed out of 1 (a package was not made)"
  exit 1
fi
exit $status
