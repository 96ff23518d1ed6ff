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
  if [ -z "$missing" ]; then
    zeb_sources_for "$@"
    return 0
  fi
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
  zeb_sources_for "$@"
}

# A Windows build (it asks for mingw's zlib) also needs Debian's sources.
zeb_sources_for() {
  case " $* " in
    *" libz-mingw-w64-dev "*) zeb_require_debian_sources ;;
  esac
}

# The Windows build cross-builds Debian's own sources of libpng and libtiff
# (cmake/ZebWindowsPictures.cmake), which apt-get source fetches from the
# machine's configured bookworm mirror: this adds a deb-src entry beside
# each of its deb entries when there is none.
# (grep reads all of apt-cache's output: with -q it would stop at the first
# match, and apt-cache's broken pipe would fail the test under pipefail.)
zeb_has_tiff_source() { apt-cache showsrc tiff 2>/dev/null | grep '^Package: tiff$' >/dev/null; }

zeb_require_debian_sources() {
  local list=/etc/apt/sources.list.d/zeb-deb-src.sources
  zeb_has_tiff_source && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: apt has no deb-src entry for Debian bookworm, which the Windows build's" >&2
    echo "libpng and libtiff are built from; run this as root once to add it" >&2
    exit 1
  fi
  echo "== adding deb-src entries for Debian's sources: $list"
  {
    # deb822 stanzas (each file on its own, so that no stanza runs into the
    # next file's), then one-line entries.
    find /etc/apt/sources.list.d -maxdepth 1 -name '*.sources' ! -name "$(basename "$list")" \
        -exec awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/deb-src/ && /bookworm/ && !/(^|\n)Enabled: *no/ {
        sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' {} +
    grep -hs '^deb .*bookworm' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      sed 's/^deb /Types: deb-src\nURIs: /' |
      awk '/^URIs:/ { print $1, $2; print "Suites:", $3; $1 = $2 = $3 = ""; sub(/^ +/, "");
                      print "Components:", $0; print ""; next } { print }'
  } >"$list.new"
  if ! grep -q '^Types: deb-src' "$list.new"; then
    rm -f "$list.new"
    echo "error: apt has no Debian bookworm entry to add a deb-src entry beside" >&2
    exit 1
  fi
  mv "$list.new" "$list"
  apt-get update -q >/dev/null
  zeb_has_tiff_source || {
    echo "error: apt-get source still finds no tiff after adding $list" >&2
    exit 1
  }
}

# What building the zeb tool needs: nlohmann-json3-dev writes its JSON
# (header-only, so both builds use it); help2man makes its man page; libpng
# and libtiff read and write its PNG and TIFF pictures on Linux, and zlib
# deflates its TIFF strips; the Windows build cross-builds Debian's sources
# of libpng and libtiff (apt-get source, then dpkg-source from dpkg-dev)
# over mingw's zlib: ZEB_WINDOWS_PICTURE_PACKAGES.
ZEB_TOOL_PACKAGES=(cmake make g++ nlohmann-json3-dev help2man libpng-dev libtiff-dev zlib1g-dev)
ZEB_WINDOWS_PICTURE_PACKAGES=(libz-mingw-w64-dev dpkg-dev)

# What building and testing both legs needs. python3 is the independent JSON
# reader of the tool's tests and reads ctest's results, util-linux's script
# gives the tests a terminal, man-db checks the man page, ImageMagick's
# identify and libtiff-tools' tiffinfo are the independent readers of its
# pictures, coreutils' ls is the store benchmark's baseline and vips the
# picture benchmark's (measured by GNU time); git and strace are for the
# run of the README's commands in a fresh clone. chromium, headless, opens
# the page of zeb sheet (libpci3: it opens that when it is there, to look
# for a GPU, even with --disable-gpu). clang with libc++ builds
# the host that proves the C interface serves a host of another compiler
# and C++ library. clang-format checks the sources' layout.
ZEB_TEST_PACKAGES=("${ZEB_TOOL_PACKAGES[@]}" googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine64 wine util-linux binutils python3 man-db
  libtiff-tools imagemagick libvips-tools coreutils git strace time chromium libpci3
  clang libc++-dev libc++abi-dev clang-format "${ZEB_WINDOWS_PICTURE_PACKAGES[@]}")

# A store shared by machines is tested on sshfs mounts of an sshd of the
# test's own (openssh-server; openssh-client's ssh-keygen makes its keys)
# and on GlusterFS mounts of a glusterd of its own, in a network namespace
# that iproute2's ip makes (util-linux's nsenter runs the daemons there).
ZEB_TEST_PACKAGES+=(sshfs openssh-server openssh-client glusterfs-server
  glusterfs-client iproute2)

# What scripts/package.sh needs: both builds (the zeb tool's packages among
# them), dpkg-buildpackage (dpkg-dev) with debhelper for the Debian
# packages, lintian, devscripts' hardening-check, and unzip and pkg-config
# for the package tests; dh-python byte-compiles the Python package on
# install; mmdebstrap makes the fresh root the packages are installed into
# and purged from. Where diffoscope is installed, the reproducibility test
# shows with it how two builds differ; it is not asked for, as its
# recommendations bring some hundred packages the build never uses.
ZEB_PACKAGE_PACKAGES=("${ZEB_TOOL_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine64 wine
  util-linux binutils dpkg-dev debhelper dh-python file lintian devscripts unzip pkg-config
  mmdebstrap "${ZEB_WINDOWS_PICTURE_PACKAGES[@]}")

# What scripts/fuzz.sh needs: clang with its libFuzzer and sanitizer
# runtimes, and llvm's symbolizer for readable sanitizer reports (and its
# ar, which CMake picks for clang), and the zeb tool's packages for the
# picture fuzzer. The test command does not need them.
ZEB_FUZZ_PACKAGES=(cmake make clang libclang-rt-14-dev llvm "${ZEB_TOOL_PACKAGES[@]}")

# What scripts/coverage.sh needs besides the test packages.
ZEB_COVERAGE_PACKAGES=(gcovr)

# The Python package's tests and benchmark run on Debian's python3 with its
# numpy and pytest (so do the coverage build's test run and the package
# tests), and mypy checks the package's type hints among them; util-linux's
# setpriv, listed above, lets the read-only store test run as root.
ZEB_PYTHON_PACKAGES=(python3 python3-numpy python3-pytest python3-mypy)
ZEB_TEST_PACKAGES+=("${ZEB_PYTHON_PACKAGES[@]}")
ZEB_PACKAGE_PACKAGES+=("${ZEB_PYTHON_PACKAGES[@]}")

# What scripts/fresh_machine.sh needs: mmdebstrap makes the root, and
# util-linux's unshare gives it its own mounts.
ZEB_FRESH_MACHINE_PACKAGES=(mmdebstrap util-linux git)
