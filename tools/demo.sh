#!/bin/bash
# Shows the product's About box end to end: builds ZAVAbout.dll, the stand-in About-box component
# and the launcher, prepares a demo install in a private Wine prefix (the DLL beside stand-ins for
# the product's files, two of them left out; InstallDir; ZAVSESS.TXT; regsvr32 of the
# components, regsvr32 /u again at the end) and runs the launcher. With a display the box appears in a window; without one it
# runs on a private Xvfb, saves a PNG of each page and prints what the box showed.
#   bash tools/demo.sh            (ZAV_DEMO_XVFB=1 forces the Xvfb run even with a display)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash tools/setup.sh

build=${ZAV_BUILD_DIR:-build}
echo "== Windows build (ZAVAbout.dll, AboutPanel.dll, ZAVLaunch.exe)"
if [ -f $build/win/CMakeCache.txt ]; then
  cmake -S . -B $build/win >/dev/null
else
  cmake -S . -B $build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake -DZAV_ROLE=product >/dev/null
fi
cmake --build $build/win -j 4 >/dev/null
product=$top/$build/win
demo=$top/$build/demo
mkdir -p "$demo"
. tools/wine-env.sh "$demo"

xvfb_pid=
registered=
cleanup() {
  # Both components leave the prefix's registry as regsvr32 /u leaves it.
  if [ -n "$registered" ]; then
    wine regsvr32 /s /u 'C:\Program Files\Varnholt\Keldrun\ZAVAbout.dll' || echo "regsvr32 /u ZAVAbout.dll failed" >&2
    wine regsvr32 /s /u 'C:\Program Files\Varnholt\Shared\AboutPanel.dll' || echo "regsvr32 /u AboutPanel.dll failed" >&2
    echo "unregistered ZAVAbout.dll and AboutPanel.dll"
  fi
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A wineserver keeps the display it started with, so it starts only after the display is chosen.
wineserver -k 2>/dev/null || true
mode=window
if [ -z "${DISPLAY:-}" ] || [ -n "${ZAV_DEMO_XVFB:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  mode=xvfb
  for n in $(seq 77 140); do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=$n; break; fi
  done
  Xvfb :$display -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
  export DISPLAY=:$display
  echo "== Xvfb on display :$display (pid $xvfb_pid)"
fi
tools/wine-prefix.sh "$demo" --display

echo "== demo install"
drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files/Varnholt/Keldrun"
shared_dir="$drive_c/Program Files/Varnholt/Shared"
rm -rf "$install_dir" "$shared_dir"
mkdir -p "$install_dir" "$shared_dir"
cp "$product/ZAVAbout.dll" "$product/ZAVLaunch.exe" "$install_dir/"
cp "$product/AboutPanel.dll" "$shared_dir/"
for file in "$product"/standins/*; do
  case $(basename "$file") in
    TEVMETER.EXE|TEVLINK.SYS) ;;  # left out, so that the page shows missing files
    *) cp "$file" "$install_dir/" ;;
  esac
done
printf 'USER=demo\r\nPRODUCT_SKU=21-07-55310\r\nLANG=en-US\r\n' >"$install_dir/ZAVSESS.TXT"
wine reg add 'HKLM\Software\Varnholt\TEV' /v InstallDir /d 'C:\Program Files\Varnholt\Keldrun\' /f >/dev/null
echo "install directory: C:\\Program Files\\Varnholt\\Keldrun\\ ($(ls "$install_dir" | wc -l) files)"

wine regsvr32 /s 'C:\Program Files\Varnholt\Shared\AboutPanel.dll' || { echo "regsvr32 AboutPanel.dll failed" >&2; exit 1; }
echo "registered AboutPanel.dll"
registered=1
# The library registers itself: COM finds ZAVExtension, and with it the "Keldrun" page, only
# through what DllRegisterServer writes.
wine regsvr32 /s 'C:\Program Files\Varnholt\Keldrun\ZAVAbout.dll' || { echo "regsvr32 ZAVAbout.dll failed" >&2; exit 1; }
echo "registered ZAVAbout.dll"

cd "$install_dir"
if [ "$mode" = window ]; then
  echo "== the About box is open on $DISPLAY; close it to end"
  wine ZAVLaunch.exe
  exit 0
fi

report=$demo/about-report.txt
rm -f "$report" "$report".page* "$demo"/about-page*.png
report_win=$(winepath -w "$report" 2>/dev/null)
ZAV_ABOUTPANEL_REPORT=$report_win ZAV_ABOUTPANEL_HOLD_MS=2000 wine ZAVLaunch.exe &
launcher=$!
page=0
shots=()
while kill -0 $launcher 2>/dev/null; do
  if [ -e "$report.page$page" ]; then
    sleep 0.8  # the page has been selected; let it paint
    shot=$demo/about-page$page.png
    import -display "$DISPLAY" -window root "$shot"
    shots+=("$shot")
    page=$((page + 1))
  fi
  sleep 0.1
done
status=0
wait $launcher || status=$?
echo "== what the About box showed"
if [ -f "$report" ]; then tr -d '\r' <"$report" | iconv -f CP1252 -t UTF-8; else echo "(no report)"; fi
for shot in "${shots[@]}"; do echo "screenshot: $shot"; done
exit $status
