#!/bin/bash
# Builds the benchmarks (native Release tree; for x86 and for x64 the product and the Windows tree
# with ZAV_BENCH=ON), runs them natively and under Wine in the private prefixes of
# build/bench/wintest (32-bit Windows) and build/bench/wintest64 (64-bit), the About box's first
# paint in prefixes of its own (build/bench/paint, build/bench/paint64) that draw on a private Xvfb,
# and prints one table of every figure against its goal. Nothing here is part of tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=4
out=build/bench
mkdir -p $out

echo "== native benchmark build" >&2
cmake -S . -B $out/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_BENCH=ON >/dev/null
cmake --build $out/native -j $jobs --target zav_bench_native >&2
# Each build, x86 and x64: the product, the Windows benchmark tree, and an install directory as
# the product ships it (the stripped DLL beside the product's files).
for arch in x86 x64; do
  if [ $arch = x86 ]; then suffix=; target=i686; else suffix=64; target=x86_64; fi
  echo "== $arch product build" >&2
  cmake -S . -B $out/win$suffix -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$target-win32.cmake -DZAV_ROLE=product >/dev/null
  cmake --build $out/win$suffix -j $jobs >&2
  echo "== $arch Windows benchmark build" >&2
  cmake -S . -B $out/wintest$suffix -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$target-posix.cmake -DZAV_ROLE=tests \
    -DCMAKE_BUILD_TYPE=Release -DZAV_BENCH=ON -DZAV_PRODUCT_DIR="$PWD/$out/win$suffix" >/dev/null
  cmake --build $out/wintest$suffix -j $jobs --target zav_bench_wine ZAVEmpty >&2
  install=$out/install$suffix
  rm -rf $install && mkdir -p $install
  cp $out/win$suffix/ZAVAbout.dll $install/
  $target-w64-mingw32-strip $install/ZAVAbout.dll
  cp $out/win$suffix/standins/* $out/wintest$suffix/bench/ZAVEmpty.dll $out/win$suffix/AboutPanel.dll $install/
  printf 'USER=bench\r\nPRODUCT_SKU=21-07-55310\r\nLANG=en-US\r\n' >$install/ZAVSESS.TXT
done
size=$(stat -c %s $out/install/ZAVAbout.dll)
size64=$(stat -c %s $out/install64/ZAVAbout.dll)

echo "== native benchmarks" >&2
$out/native/bench/zav_bench_native --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 --benchmark_out=$out/native.json --benchmark_out_format=json >&2

# The x86 figures in a 32-bit Windows, the x64 ones in a 64-bit Windows (each tree's own prefix).
started=()
xvfb_pid=
stop_all() {
  for tree in "${started[@]}"; do tools/wine-prefix.sh $tree --stop; done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap stop_all EXIT
for suffix in "" 64; do
  echo "== benchmarks under Wine: the $([ -n "$suffix" ] && echo x64 || echo x86) build" >&2
  tools/wine-prefix.sh $out/wintest$suffix
  started+=($out/wintest$suffix)
  windows_install="Z:$(echo "$PWD/$out/install$suffix/" | tr / '\\')"
  : > $out/wine$suffix.txt
  for mode in registry namecache page load; do
    tools/wine-run.sh $out/wintest$suffix/bench/zav_bench_wine.exe $mode "$windows_install" | tr -d '\r' |
      tee -a $out/wine$suffix.txt >&2
  done
done

# The first paint draws for real: on an Xvfb of its own, which picks a free display and writes its
# number once it accepts clients, and in prefixes of their own that draw on it (a wineserver keeps
# the display it started with).
echo "== the About box's first paint under Wine, on Xvfb" >&2
rm -f $out/xvfb.display
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>$out/xvfb.display >$out/xvfb.log 2>&1 &
xvfb_pid=$!
until [ -s $out/xvfb.display ]; do
  kill -0 $xvfb_pid 2>/dev/null || { xvfb_pid=; cat $out/xvfb.log >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=:$(tr -dc 0-9 <$out/xvfb.display)
for suffix in "" 64; do
  paint=$out/paint$suffix
  mkdir -p $paint
  cp $out/wintest$suffix/wine-tree.sh $paint/
  tools/wine-prefix.sh $paint --display
  started+=($paint)
  windows_install="Z:$(echo "$PWD/$out/install$suffix/" | tr / '\\')"
  (. tools/wine-env.sh $paint && "$ZAV_WINE" $out/wintest$suffix/bench/zav_bench_wine.exe firstpaint "$windows_install") |
    tr -d '\r' | tee -a $out/wine$suffix.txt >&2
  tools/wine-prefix.sh $paint --stop
done

python3 tools/bench_table.py $out/native.json $out/wine.txt "$size" $out/wine64.txt "$size64" | tee $out/table.md
