# Sourced by the build scripts: makes sure the Debian packages the build
# needs are installed. As root it installs what is missing; otherwise it
# names the missing packages and stops. With ZEB_DEPS_RECORD naming a file,
# every package asked for is also added to it (the test command checks with
# it that each README command installs what it uses).

zeb_packages_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[*]:-}"
}

zeb_require_packages() {
  local missing
  if [ -n "${ZEB_DEPS_RECORD:-}" ]; then
    echo "$@" >>"$ZEB_DEPS_RECORD"
  fi
  missing=$(zeb_packages_missing "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: missing Debian packages: $missing" >&2
    echo "install them with: sudo apt-get update && sudo apt-get install -y $missing" >&2
    exit 1
  fi
  echo "== installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  # Another install that holds dpkg's lock is waited for.
  apt-get -o DPkg::Lock::Timeout=900 update -q >/dev/null
  # shellcheck disable=SC2086
  apt-get -o DPkg::Lock::Timeout=900 install -y -q $missing >/dev/null
}

# What building the zeb tool needs: nlohmann-json3-dev writes its JSON
# (header-only, so both builds use it); help2man makes its man page; libpng
# and libtiff read and write its PNG and TIFF pictures (Linux build only:
# Debian has no mingw-w64 build of either).
ZEB_TOOL_PACKAGES=(cmake make g++ nlohmann-json3-dev help2man libpng-dev libtiff-dev)

# What building and testing both legs needs. python3 is the independent JSON
# reader of the tool's tests and reads ctest's results, util-linux's script
# gives the tests a terminal, man-db checks the man page, ImageMagick's
# identify and libtiff-tools' tiffinfo are the independent readers of its
# pictures, and coreutils' ls is the store benchmark's baseline; git and
# strace are for the run of the README's commands in a fresh clone. clang
# with libc++ builds the host that proves the C interface serves a host of
# another compiler and C++ library. clang-format checks the sources' layout.
ZEB_TEST_PACKAGES=("${ZEB_TOOL_PACKAGES[@]}" googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine64 wine util-linux binutils python3 man-db
  libtiff-tools imagemagick libvips-tools coreutils git strace
  clang libc++-dev libc++abi-dev clang-format)

# What scripts/package.sh needs: both builds (the zeb tool's packages among
# them), dpkg-buildpackage (dpkg-dev) with debhelper for the Debian
# packages, lintian, devscripts' hardening-check, and unzip and pkg-config
# for the package tests.
ZEB_PACKAGE_PACKAGES=("${ZEB_TOOL_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine64 wine
  util-linux binutils dpkg-dev debhelper file lintian devscripts unzip pkg-config)

# What scripts/fuzz.sh needs: clang with its libFuzzer and sanitizer
# runtimes, and llvm's symbolizer for readable sanitizer reports (and its
# ar, which CMake picks for clang), and the zeb tool's packages for the
# picture fuzzer. The test command does not need them.
ZEB_FUZZ_PACKAGES=(cmake make clang libclang-rt-14-dev llvm "${ZEB_TOOL_PACKAGES[@]}")

# What scripts/coverage.sh needs besides the test packages.
ZEB_COVERAGE_PACKAGES=(gcovr)

# The Python package's tests and benchmark run on Debian's python3 with its
# numpy and pytest (so do the coverage build's test run and the package
# tests); util-linux's setpriv, listed above, lets the read-only store test
# run as root.
ZEB_PYTHON_PACKAGES=(python3 python3-numpy python3-pytest)
ZEB_TEST_PACKAGES+=("${ZEB_PYTHON_PACKAGES[@]}")
ZEB_PACKAGE_PACKAGES+=("${ZEB_PYTHON_PACKAGES[@]}")

# What scripts/fresh_machine.sh needs: mmdebstrap makes the root, and
# util-linux's unshare gives it its own mounts.
ZEB_FRESH_MACHINE_PACKAGES=(mmdebstrap util-linux git)
