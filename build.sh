#!/usr/bin/env bash
# One entry for the three builds: `run` builds and shows the launcher under
# wine in a demo game folder, `test` builds everything and runs every test,
# `build` only builds, `bench` measures start-up and size. Each installs what
# it needs first. Tools' own output goes to build/logs/; the console gets one
# header line per stage, one line per test, and a failing stage's log tail.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"
logs="$build/logs"
jobs=$(nproc)

packages=(
  cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine wine64 xvfb xauth x11-utils imagemagick icoutils
  python3 python3-pefile fonts-wqy-microhei fonts-wine
)

passed=0
failed=0

# stage TITLE LOG COMMAND...: runs COMMAND with its output in LOG; on failure
# shows the log's tail and stops the script.
stage() {
  local title=$1 log=$2
  shift 2
  echo "== $title (log: ${log#"$root"/})"
  "$@" >"$log" 2>&1 || stage_failed "$title" "$log"
}

# stage_failed TITLE LOG: the log's tail, the closing count, and the end.
stage_failed() {
  tail -n 30 "$2" | sed 's/^/   | /'
  echo "== $1 failed"
  failed=$((failed + 1))
  summary
  exit 1
}

summary() { echo "$passed passed, $failed failed"; }

install_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if ((${#missing[@]} == 0)) && bash "$root/tools/setup_wine32.sh" --check; then
    return 0
  fi
  mkdir -p "$logs"
  local log="$logs/install.log"
  : >"$log"
  echo "== installing what the builds and tests need with apt-get (on a new machine: about 750 MB to download, 4.7 GB on disk, 2 to 3 minutes; log: ${log#"$root"/})"
  if ((${#missing[@]})); then
    install_step "$log" "refreshing apt's package lists" apt-get update
    install_step "$log" "downloading $(bash "$root/tools/apt_download_size.sh" "${missing[@]}")" \
      apt_install --download-only "${missing[@]}"
    install_step "$log" "unpacking and setting them up" apt_install "${missing[@]}"
  fi
  # It says its own steps on its standard output; apt's and dpkg's go to the log.
  echo "   wine's 32-bit part"
  echo "== wine's 32-bit part" >>"$log"
  bash "$root/tools/setup_wine32.sh" 2>>"$log" | tee -a "$log" | sed -u 's/^/     /' || stage_failed installing "$log"
}

# install_step LOG TITLE COMMAND...: one console line, then COMMAND with its
# output in LOG.
install_step() {
  local log=$1 title=$2
  shift 2
  echo "   $title"
  echo "== $title" >>"$log"
  "$@" >>"$log" 2>&1 || stage_failed installing "$log"
}

apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends -o Dpkg::Use-Pty=0 "$@"; }

configure_and_build() {  # build-dir cmake-arguments...
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" "$@" && cmake --build "$dir" -j "$jobs"
}

build_all() {
  mkdir -p "$logs"
  stage "build native: host tools and unit tests (g++, ASan + UBSan)" "$logs/build-native.log" \
    configure_and_build "$build/native" -DCMAKE_BUILD_TYPE=Debug
  local record="$build/native/startup_window.rec"
  stage "build win32: the shipping launcher.exe (i686 mingw-w64)" "$logs/build-win32.log" \
    configure_and_build "$build/win32" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" -DWINDOW_RECORD="$record"
  stage "build win64: its x86_64 twin, the UI driver and the stub programs" "$logs/build-win64.log" \
    configure_and_build "$build/win64" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" -DWINDOW_RECORD="$record" \
    -DSHIPPING_LAUNCHER="$build/win32/launcher/launcher.exe"
  echo "   shipping executable: build/win32/launcher/launcher.exe ($(stat -c %s "$build/win32/launcher/launcher.exe") bytes)"
}

# tests TITLE LOG BUILD-DIR CTEST-ARGUMENTS...: one console line per test
# (under a header, unless TITLE is empty; TAG, when set, goes before each
# test's name); counts every test; a failing test's output is in the log, and
# its tail shown.
tests() {
  local title=$1 log=$2 dir=$3
  shift 3
  [[ -z $title ]] || echo "== $title (log: ${log#"$root"/})"
  { ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1; echo $? >"$log.status"; } | tee "$log" |
    grep --line-buffered -E '^ *[0-9]+/[0-9]+ Test +#' |
    sed -u -E "s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /   ${TAG:+$TAG: }/" || true
  local status counts
  status=$(cat "$log.status")
  rm -f "$log.status"
  counts=$(sed -n -E 's/.* tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1)
  if [[ -z $counts ]]; then
    tail -n 30 "$log" | sed 's/^/   | /'
    failed=$((failed + 1))
    return
  fi
  local bad=${counts% *} all=${counts#* }
  passed=$((passed + all - bad))
  failed=$((failed + bad))
  if ((status != 0)); then
    grep -v -E '^ +Start +[0-9]+: ' "$log" | grep -E -A 25 '^ *[0-9]+/[0-9]+ Test +#.*(\*\*\*|Failed|Not Run)' |
      tail -n 40 | sed 's/^/   | /'
    ((bad > 0)) || failed=$((failed + 1))
  fi
}

fuzz() {
  local log="$logs/fuzz.log" seconds=${WINDOW_RECORD_FUZZ_SECONDS:-60}
  echo "== fuzzing the window record reader for ${seconds} s (libFuzzer, ASan + UBSan; log: ${log#"$root"/})"
  if WINDOW_RECORD_FUZZ_SECONDS=$seconds bash "$root/tests/fuzz/run_fuzz.sh" >"$log" 2>&1; then
    echo "   no crash in $(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n 1 || echo '?') inputs   Passed"
    passed=$((passed + 1))
  else
    tail -n 30 "$log" | sed 's/^/   | /'
    echo "   the fuzz run failed: a crash, or its build (see its log)   Failed"
    failed=$((failed + 1))
  fi
}

case "${1:-}" in
  build)
    install_packages
    build_all
    ;;
  run)
    install_packages
    build_all
    bash "$root/tools/run_demo.sh" "$build/win32/launcher/launcher.exe" "$build/win64/tests/e2e/stub_program.exe" \
      "$build/win64/tests/e2e/ui_driver.exe" "$build/demo"
    ;;
  test)
    install_packages
    build_all
    tests "unit tests on the headless backend (native)" "$logs/test-native.log" "$build/native"
    TAG=win32 tests "resource checks: icon, version block, manifest (both exes)" "$logs/test-resources.log" "$build/win32"
    TAG=win64 tests "" "$logs/test-resources-win64.log" "$build/win64" -E '^e2e\.'
    tests "end-to-end, the shipping 32-bit exe under wine + Xvfb (i686; 32-bit code runs under qemu)" \
      "$logs/test-e2e-i686.log" "$build/win64" -R '^e2e\.i686\.'
    tests "end-to-end, its x86_64 twin under wine64 + Xvfb" "$logs/test-e2e-x86_64.log" "$build/win64" -R '^e2e\.x86_64\.'
    fuzz
    summary
    ((failed == 0))
    ;;
  bench)
    install_packages
    build_all
    bash "$root/bench/run_bench.sh"
    ;;
  *)
    echo "usage: bash build.sh run|test|build|bench" >&2
    exit 2
    ;;
esac
