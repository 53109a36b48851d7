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

# The sanitizer builds: the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# concurrency tests under ThreadSanitizer.
for sanitizer in address,undefined thread; do
  tree=$build/san-${sanitizer%%,*}
  echo "== native tests with -fsanitize=$sanitizer"
  cmake -S . -B $tree -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZAV_SANITIZE=$sanitizer >/dev/null
  cmake --build $tree -j "$jobs"
  if [ "$sanitizer" = thread ]; then
    # ThreadSanitizer's fixed shadow layout breaks on kernels that randomise mappings widely;
    # without address randomisation (inherited by the test programs) it always fits. Some
    # sandboxes forbid switching it off: there the run goes as it is.
    norandom=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
    GTEST_FILTER='*Concurrency*' "${norandom[@]}" ctest --test-dir $tree --output-on-failure -j "$jobs"
  else
    ctest --test-dir $tree --output-on-failure -j "$jobs"
  fi
done

echo "== Windows build (ZAVAbout.dll)"
cmake -S . -B $build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $build/win -j "$jobs"
echo "== Windows x64 build (build/win64/ZAVAbout.dll)"
cmake -S . -B $build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $build/win64 -j "$jobs"
echo "== Windows test build"
cmake -S . -B $build/wintest -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake -DZAV_ROLE=tests \
  -DZAV_PRODUCT_DIR="$PWD/$build/win" >/dev/null
cmake --build $build/wintest -j "$jobs"

echo "== tests under Wine"
tools/wine-prefix.sh $build/wintest
trap 'tools/wine-prefix.sh $build/wintest --stop' EXIT
ctest --test-dir $build/wintest --output-on-failure -j "$jobs"
