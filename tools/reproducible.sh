#!/bin/bash
# Two builds of this commit, in two folders one after the other, must give the same bytes: the
# product trees of both builds (x86 and x64: the DLLs, the programs, the type libraries), the WiX
# fragments captured from the DLLs under Wine, and the packages made from them. Prints the
# SHA-256 of each file and exits 1 at the first one that differs. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ZAV_BUILD_DIR:-build}
root=$(realpath -m "$build/reproducible")
checkout=$PWD
rm -rf "$root"

# Both builds take the build's date from the commit, whatever the caller's SOURCE_DATE_EPOCH.
unset SOURCE_DATE_EPOCH
started=$SECONDS
# One Wine prefix per Windows for the captures of both builds (a capture leaves it as it was).
mkdir -p "$root/wine-x86" "$root/wine-x64"
printf 'WINEARCH=win64\nZAV_WINE=/usr/lib/wine/wine64\n' > "$root/wine-x64/wine-tree.sh"
prefixes=()
stop_prefixes() {
  for prefix in "${prefixes[@]}"; do "$checkout/tools/wine-prefix.sh" "$prefix" --stop; done
}
trap stop_prefixes EXIT
for copy in one second-folder; do
  for row in "win|mingw-i686-win32|x86|win32|wine" "win64|mingw-x86_64-win32|x64|win64|/usr/lib/wine/wine64"; do
    IFS='|' read -r tree toolchain arch windows loader <<<"$row"
    dir=$root/$copy/$tree
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/$toolchain.cmake -DZAV_ROLE=product >/dev/null
    cmake --build "$dir" -j 8 >/dev/null
    if [ $copy = one ]; then
      tools/wine-prefix.sh "$root/wine-$arch"
      prefixes+=("$root/wine-$arch")
    fi
    cmake -DSOURCE_DIR="$checkout" -DDLL="$dir/ZAVAbout.dll" -DCAPTURE="$dir/ZAVRegCapture.exe" \
          -DOUTPUT_DIR="$root/$copy/msi" -DARCH=$arch -DWINE_PREFIX="$root/wine-$arch/wine" \
          -DWINE_ARCH=$windows -DWINE=$loader -P installer/BuildMsi.cmake >/dev/null
  done
done

status=0
cd "$root/one"
for file in $(find win win64 -maxdepth 2 \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' -o -name '*.tlb' -o -name '*.res' \) | LC_ALL=C sort) \
            msi/ZAVAbout.fragment.wxs msi/x64/ZAVAbout.fragment.wxs msi/ZAVAbout.msi msi/ZAVAbout-x64.msi; do
  if cmp -s "$file" "../second-folder/$file"; then
    echo "same  $(sha256sum "$file" | cut -c1-64)  $file"
  else
    echo "DIFFERS  $file: $(sha256sum "$file" | cut -c1-16) and $(sha256sum "../second-folder/$file" | cut -c1-16)"
    status=1
  fi
done
echo "two builds in $root: $((SECONDS - started)) s"
exit $status
