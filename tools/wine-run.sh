#!/bin/bash
# Runs a Windows program of a test build under Wine: ctest's emulator for the Windows tests.
# The build tree is the nearest parent directory that holds a "wine" prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(cd "$(dirname "$1")" && pwd)
while [ "$dir" != "/" ] && [ ! -d "$dir/wine" ]; do dir=$(dirname "$dir"); done
if [ ! -d "$dir/wine" ]; then
  echo "wine-run.sh: no Wine prefix above $1 (run tools/wine-prefix.sh first)" >&2
  exit 2
fi
. "$here/wine-env.sh" "$dir"
exec "$ZAV_WINE" "$@"
