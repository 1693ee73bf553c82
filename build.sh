#!/usr/bin/env bash
# One entry for the three builds: `run` builds and shows the launcher under
# wine in a demo game folder, `test` builds everything and runs every test,
# `bench` measures start-up and size. Each installs what it needs first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"
jobs=$(nproc)

packages=(
  cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine wine64 xvfb xauth x11-utils imagemagick icoutils
  python3 python3-pefile fonts-wqy-microhei fonts-wine
)

install_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  bash "$root/tools/setup_wine32.sh"
}

build_native() {
  cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$build/native" -j "$jobs"
}

build_windows() {  # $1: win32 or win64
  local toolchain=i686-w64-mingw32
  [[ $1 == win64 ]] && toolchain=x86_64-w64-mingw32
  cmake -S "$root" -B "$build/$1" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DWINDOW_RECORD="$build/native/startup_window.rec" >/dev/null
  cmake --build "$build/$1" -j "$jobs"
}

build_all() {
  build_native
  build_windows win32
  build_windows win64
  echo "shipping executable: $build/win32/launcher/launcher.exe ($(stat -c %s "$build/win32/launcher/launcher.exe") bytes)"
}

case "${1:-}" in
  build)
    install_packages
    build_all
    ;;
  run)
    install_packages
    build_all
    bash "$root/tools/run_demo.sh" "$build/win64/launcher/launcher.exe" "$build/win64/tests/e2e/stub_program.exe" \
      "$build/win64/tests/e2e/ui_driver.exe" "$build/demo"
    ;;
  test)
    install_packages
    build_all
    status=0
    for dir in native win32 win64; do
      echo "== tests: $dir"
      ctest --test-dir "$build/$dir" --output-on-failure -j "$jobs" || status=1
    done
    echo "== fuzzing the window record reader"
    bash "$root/tests/fuzz/run_fuzz.sh" || status=1
    exit $status
    ;;
  bench)
    install_packages
    build_all
    bash "$root/bench/run_bench.sh"
    ;;
  *)
    echo "usage: bash build.sh run|test|bench|build" >&2
    exit 2
    ;;
esac
