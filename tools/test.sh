#!/bin/bash
# Builds the native tree and both Windows trees and runs the whole test suite: natively under
# ctest, then as Windows programs under Wine in the private prefix of build/wintest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
build=${ZAV_BUILD_DIR:-build}

echo "== native build"
cmake -S . -B $build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build $build/native -j "$jobs"
echo "== native tests"
ctest --test-dir $build/native --output-on-failure -j "$jobs"

echo "== Windows build (ZAVAbout.dll)"
cmake -S . -B $build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $build/win -j "$jobs"
echo "== Windows test build"
cmake -S . -B $build/wintest -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake -DZAV_ROLE=tests \
  -DZAV_PRODUCT_DIR="$PWD/$build/win" >/dev/null
cmake --build $build/wintest -j "$jobs"

echo "== tests under Wine"
tools/wine-prefix.sh $build/wintest
trap 'tools/wine-prefix.sh $build/wintest --stop' EXIT
ctest --test-dir $build/wintest --output-on-failure -j "$jobs"
