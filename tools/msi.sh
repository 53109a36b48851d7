#!/bin/bash
# Builds build/msi/ZAVAbout.msi: the product build, a fresh capture of ZAVAbout.dll's own
# registration under Wine (in the prefix build/msi/wine) and wixl. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ZAV_BUILD_DIR:-build}
cmake -S . -B $build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $build/win -j 6 --target msi
