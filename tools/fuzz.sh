#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each one for the given number of seconds (default 60) from its seed corpus. A finding
# stops the run with the target's crash file in build/fuzz/findings/<target>.
#   tools/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

seconds=${1:-60}
shift || true
build=${ZAV_BUILD_DIR:-build}/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZAV_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*Fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target for ${seconds}s"
  # The seeds stay as they are in the tree; what the run learns goes to the build tree's corpus.
  # A violated property of the script walk is printed whole (what was lost, and where), before
  # the last lines of the run.
  "$build/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "fuzz/corpus/$target" 2>&1 |
    grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|SUMMARY)|cov:|^(register walk|unregister walk|round trip): " |
    awk '/^(register walk|unregister walk|round trip): / { print; next } { last[n++ % 4] = $0 } END { for (i = n < 4 ? 0 : n - 4; i < n; i++) print last[i % 4] }'
done
