#!/bin/bash
# Makes the release in build/release/: for each build (x86/, x64/) the signed ZAVAbout.dll, the
# signed stand-alone capture program ZAVRegCapture.exe, the captured registration as a .reg file
# for the product's install folder, as the WiX fragment that the package holds and as the assembly
# manifest for registration-free use (ZAVAbout.manifest); beside them the
# two signed packages ZAVAbout.msi and ZAVAbout-x64.msi, and SHA256SUMS over all of it. Every
# signed file is verified after signing. Installs what is missing first.
# The certificate: ZAV_SIGN_PFX and ZAV_SIGN_PASS_FILE, else a test authority (tools/sign.sh);
# ZAV_SIGN_CAFILE names the authority to verify against (default: the test authority, or the
# system's for a certificate of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ZAV_BUILD_DIR:-build}
checkout=$PWD
release=$build/release
work=$build/release-work

# The build's date for everything stamped with one: the commit's.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export ZAV_BUILD_DIR=$build
if [ -n "${ZAV_SIGN_PFX:-}" ]; then
  cafile=${ZAV_SIGN_CAFILE:-/etc/ssl/certs/ca-certificates.crt}
else
  # The test authority of tools/sign.sh, in its folder (ZAV_SIGN_DIR, else the build tree's).
  cafile=${ZAV_SIGN_CAFILE:-${ZAV_SIGN_DIR:-$checkout/$build/signing}/test-ca.pem}
fi

rm -rf "$release" "$work"
mkdir -p "$release/x86" "$release/x64" "$work"

started=()
stop_prefixes() {
  for tree in "${started[@]}"; do tools/wine-prefix.sh "$tree" --stop; done
}
trap stop_prefixes EXIT

# arch|build tree|toolchain|install folder of the .reg file
for row in "x86|win|mingw-i686-win32|C:\\Program Files (x86)\\Varnholt\\Keldrun" \
           "x64|win64|mingw-x86_64-win32|C:\\Program Files\\Varnholt\\Keldrun"; do
  IFS='|' read -r arch tree toolchain install_dir <<<"$row"
  echo "== $arch: build ($build/$tree)"
  cmake -S . -B "$build/$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/$toolchain.cmake -DZAV_ROLE=product >/dev/null
  cmake --build "$build/$tree" -j 8 >/dev/null

  echo "== $arch: the signed DLL into the signed package, from a fresh capture"
  cmake -DSOURCE_DIR="$checkout" -DDLL="$checkout/$build/$tree/ZAVAbout.dll" \
        -DCAPTURE="$checkout/$build/$tree/ZAVRegCapture.exe" -DOUTPUT_DIR="$checkout/$work" \
        -DARCH=$arch -DSIGN=ON -P installer/BuildMsi.cmake
  parts=$work
  package=ZAVAbout.msi
  if [ $arch = x64 ]; then parts=$work/x64; package=ZAVAbout-x64.msi; fi
  cp "$parts/ZAVAbout.dll" "$parts/ZAVAbout.fragment.wxs" "$release/$arch/"
  cp "$work/$package" "$release/"
  cp "$build/$tree/ZAVRegCapture.exe" "$release/$arch/"
  bash tools/sign.sh "$release/$arch/ZAVRegCapture.exe"

  echo "== $arch: the registration as a .reg file for $install_dir"
  tools/wine-prefix.sh "$parts"
  started+=("$parts")
  (
    . tools/wine-env.sh "$parts"
    "$ZAV_WINE" "$release/$arch/ZAVRegCapture.exe" --install-dir "$install_dir" \
      "$(winepath -w "$release/$arch/ZAVAbout.dll")" > "$release/$arch/ZAVAbout.reg"
    echo "== $arch: the assembly manifest for registration-free use"
    "$ZAV_WINE" "$release/$arch/ZAVRegCapture.exe" --format manifest \
      "$(winepath -w "$release/$arch/ZAVAbout.dll")" > "$release/$arch/ZAVAbout.manifest"
  )
  tools/wine-prefix.sh "$parts" --stop
  started=()
done

echo "== verify every signed file against $cafile"
for file in "$release"/x86/*.dll "$release"/x86/*.exe "$release"/x64/*.dll "$release"/x64/*.exe "$release"/*.msi; do
  if ! osslsigncode verify -CAfile "$cafile" -in "$file" >"$work/verify.log" 2>&1; then
    cat "$work/verify.log" >&2
    echo "release.sh: the signature of $file does not verify" >&2
    exit 1
  fi
done

(cd "$release" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)
echo "== $release (commit $(git log -1 --format=%h), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd "$release" && cat SHA256SUMS && echo "SHA256SUMS")
