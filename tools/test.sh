#!/bin/bash
# Builds the native tree and the Windows trees (x86 and x64) and runs the whole test suite:
# natively under ctest, then as Windows programs under Wine, once in a 32-bit Windows
# (build/wintest) and twice in a 64-bit one (build/wintest64 for x64, build/wintest-wow64 for x86);
# last, two builds of the commit in two folders compared byte for byte (tools/reproducible.sh).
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
echo "== Windows test builds (x86; x64; x86 for a 64-bit Windows)"
cmake -S . -B $build/wintest -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake -DZAV_ROLE=tests \
  -DZAV_PRODUCT_DIR="$PWD/$build/win" -DZAV_OTHER_PRODUCT_DIR="$PWD/$build/win64" >/dev/null
cmake --build $build/wintest -j "$jobs"
cmake -S . -B $build/wintest64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64-posix.cmake -DZAV_ROLE=tests \
  -DZAV_PRODUCT_DIR="$PWD/$build/win64" -DZAV_OTHER_PRODUCT_DIR="$PWD/$build/win" >/dev/null
cmake --build $build/wintest64 -j "$jobs"
cmake -S . -B $build/wintest-wow64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake -DZAV_ROLE=tests \
  -DZAV_PRODUCT_DIR="$PWD/$build/win" -DZAV_WINE_ARCH=win64 >/dev/null
cmake --build $build/wintest-wow64 -j "$jobs"

# The whole Wine suite three times: the x86 build in a 32-bit Windows, the x64 build in a 64-bit
# Windows, and the x86 build again in that 64-bit Windows, under WoW64. Each tree has its own prefix.
started=()
stop_prefixes() {
  for tree in "${started[@]}"; do tools/wine-prefix.sh "$tree" --stop; done
}
trap stop_prefixes EXIT
for tree in $build/wintest $build/wintest64 $build/wintest-wow64; do
  echo "== tests under Wine: $tree ($(. tools/wine-env.sh "$tree" && echo "$WINEARCH"))"
  phase_start=$SECONDS
  tools/wine-prefix.sh "$tree"
  started+=("$tree")
  ctest --test-dir "$tree" --output-on-failure -j "$jobs"
  echo "== $tree: $((SECONDS - phase_start)) s"
done

# Two builds of this commit in two folders: the same bytes for the programs, fragments and packages.
echo "== reproducible bytes"
phase_start=$SECONDS
bash tools/reproducible.sh
echo "== reproducible bytes: $((SECONDS - phase_start)) s"
