#!/bin/bash
# Builds build/msi/ZAVAbout.msi and build/msi/ZAVAbout-x64.msi: the product builds (x86 and x64),
# a fresh capture of each ZAVAbout.dll's own registration under Wine (in the prefixes
# build/msi/wine and, a 64-bit Windows, build/msi/x64/wine) and wixl. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ZAV_BUILD_DIR:-build}
cmake -S . -B $build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $build/win -j 6 --target msi
cmake -S . -B $build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $build/win64 -j 6 --target msi
