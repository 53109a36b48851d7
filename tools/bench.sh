#!/bin/bash
# Builds the benchmarks (native Release tree, the product, the Windows tree with ZAV_BENCH=ON),
# runs them natively and under Wine in the private prefix of build/bench/wintest, and prints one
# table of every figure against its goal. Nothing here is part of tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=4
out=build/bench
mkdir -p $out

echo "== native benchmark build" >&2
cmake -S . -B $out/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_BENCH=ON >/dev/null
cmake --build $out/native -j $jobs --target zav_bench_native >&2
echo "== product build" >&2
cmake -S . -B $out/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake -DZAV_ROLE=product >/dev/null
cmake --build $out/win -j $jobs >&2
echo "== Windows benchmark build" >&2
cmake -S . -B $out/wintest -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake -DZAV_ROLE=tests \
  -DCMAKE_BUILD_TYPE=Release -DZAV_BENCH=ON -DZAV_PRODUCT_DIR="$PWD/$out/win" >/dev/null
cmake --build $out/wintest -j $jobs --target zav_bench_wine ZAVEmpty >&2

# An install directory as the product ships it: the stripped DLL beside the product's files.
install=$out/install
rm -rf $install && mkdir -p $install
cp $out/win/ZAVAbout.dll $install/
i686-w64-mingw32-strip $install/ZAVAbout.dll
cp $out/win/standins/* $out/wintest/bench/ZAVEmpty.dll $install/
size=$(stat -c %s $install/ZAVAbout.dll)

echo "== native benchmarks" >&2
$out/native/bench/zav_bench_native --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 --benchmark_out=$out/native.json --benchmark_out_format=json >&2

echo "== benchmarks under Wine" >&2
tools/wine-prefix.sh $out/wintest
trap 'tools/wine-prefix.sh $out/wintest --stop' EXIT
windows_install="Z:$(echo "$PWD/$install/" | tr / '\\')"
: > $out/wine.txt
for mode in registry namecache page load; do
  tools/wine-run.sh $out/wintest/bench/zav_bench_wine.exe $mode "$windows_install" | tr -d '\r' | tee -a $out/wine.txt >&2
done

python3 tools/bench_table.py $out/native.json $out/wine.txt "$size" | tee $out/table.md
