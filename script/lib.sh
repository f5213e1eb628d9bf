# Shared by the scripts: the project root and installing what a step needs.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the native build needs: the toolchain, GoogleTest and
# Google Benchmark, GDAL for the GIS formats with SQLite for the
# GeoPackage's spatial index and PROJ for the grid scale factors, Eigen for
# the adjustment, help2man for the man page.
NATIVE_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev python3
                 libgdal-dev libsqlite3-dev libproj-dev libeigen3-dev help2man)
# And what its tests run: valgrind, GDAL's command-line readers for the
# round trips, rsvg-convert and Chromium to look at the plan view and report,
# xmllint (libxml2-utils) to parse the LandXML file, ezdxf to read the DXF
# drawing back (its tests are skipped without it).
CHECK_PACKAGES=(valgrind gdal-bin librsvg2-bin chromium libxml2-utils python3-ezdxf)
# The fuzzer: clang with libFuzzer and the sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# And the Windows leg: the MinGW-w64 i686 cross compiler (posix threading
# variant) and 32-bit Wine; wine32 needs the i386 architecture enabled.
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix googletest wine wine32:i386)
# The peer the benchmarks compare with.
BENCH_PACKAGES=(totalopenstation)

# Installs the Debian packages given that are missing. As root it runs
# apt-get; otherwise it prints the exact command and fails.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}" >&2
    if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
      unset R326_APT_UPDATED
    fi
    if [ -z "${R326_APT_UPDATED:-}" ]; then
      apt-get update
      export R326_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "missing packages; install them with:" >&2
    [[ " ${missing[*]}" == *":i386"* ]] && echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}

# Configures and builds one CMake preset.
build_preset() {
  cmake --preset "$1" -S "$ROOT" >/dev/null
  (cd "$ROOT" && cmake --build --preset "$1")
}

# Runs the tests of one CMake preset with every failure's output, its lines
# for people within 100 columns: ctest pads each test's status line to the
# longest test name (over 100 characters), so the start lines are dropped
# and a passed or skipped test's line becomes "  12/900 passed 0.02 sec
# NAME", cut at 100 columns. Every other line (a failed test's line and output, the
# summary and the list of failures) stays whole.
run_tests() {
  ctest --preset "$1" --output-on-failure -j "$(nproc)" | awk -v width=100 '
    /^ +Start +[0-9]+: / { next }
    match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) && /( Passed|\*\*\*Skipped) +[0-9.]+ sec$/ {
      count = $1
      name = substr($0, RLENGTH + 1)
      status = $0 ~ /Passed +[0-9.]+ sec$/ ? "passed" : "skipped"
      sub(/ \.*( *Passed|\*\*\*Skipped) +[0-9.]+ sec$/, "", name)
      seconds = $(NF - 1)
      line = sprintf("%8s %-7s %6s sec  %s", count, status, seconds, name)
      if (length(line) > width) line = substr(line, 1, width - 3) "..."
      print line
      fflush()
      next
    }
    { print; fflush() }'
}
