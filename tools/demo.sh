#!/bin/bash
# Shows the product's About box end to end: builds ZAVAbout.dll, the stand-in About-box component
# and the product's host program, prepares a demo install in a private Wine prefix (the DLL beside
# stand-ins for the product's files, two of them left out; InstallDir; ZAVSESS.TXT; regsvr32 of
# the components, regsvr32 /u again at the end) and runs the host, KeldrunHost.exe. With a display
# its main window appears and Help > About Keldrun... opens the box. Without one it runs on a
# private Xvfb, opens the box at start, saves a PNG of the box for each page once the component
# says the page has painted (and one of the whole screen), and prints what the box showed with
# the texts that do not fit their controls, at 96, 120 and 144 dpi (ZAV_DEMO_DPIS chooses others).
# On the module list page it copies the list from the keyboard (Tab to the list, Ctrl+C, Ctrl+A,
# Shift+F10 and the menu key with the menu's Copy) and shows the X clipboard's text as
# "clipboard:" lines. Exit code 0 only when the box was shown and read whole at each, every copy
# equals the list's rows and no file name is cut.
#   bash tools/demo.sh            (ZAV_DEMO_XVFB=1 forces the Xvfb run even with a display)
#   bash tools/demo.sh x64        the x64 build, from the 64-bit host, in a 64-bit Windows
#                                 (its own prefix, build/demo64)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash tools/setup.sh

build=${ZAV_BUILD_DIR:-build}
case "${1:-x86}" in
  x86) tree=win; toolchain=mingw-i686-win32; demo=$top/$build/demo ;;
  x64) tree=win64; toolchain=mingw-x86_64-win32; demo=$top/$build/demo64 ;;
  *) echo "usage: bash tools/demo.sh [x86|x64]" >&2; exit 2 ;;
esac
echo "== Windows ${1:-x86} build (ZAVAbout.dll, AboutPanel.dll, KeldrunHost.exe)"
# A tree made already configures itself again when its CMake files change; configured anew each
# time, it would write its .def files and relink its DLLs under the tests that are loading them.
if [ ! -f $build/$tree/CMakeCache.txt ]; then
  cmake -S . -B $build/$tree -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/$toolchain.cmake -DZAV_ROLE=product >/dev/null
fi
cmake --build $build/$tree -j 4 >/dev/null
product=$top/$build/$tree
mkdir -p "$demo"
# The x64 box runs in a 64-bit Windows, where its programs start with the 64-bit loader.
if [ "$tree" = win64 ]; then
  printf 'WINEARCH=win64\nZAV_WINE=/usr/lib/wine/wine64\n' >"$demo/wine-tree.sh"
fi
. tools/wine-env.sh "$demo"

fail() {
  echo "demo: $*" >&2
  exit 1
}

xvfb_pid=
registered=
cleanup() {
  # Both components leave the prefix's registry as regsvr32 /u leaves it.
  if [ -n "$registered" ]; then
    "$ZAV_WINE" regsvr32 /s /u 'C:\Program Files\Varnholt\Keldrun\ZAVAbout.dll' || echo "regsvr32 /u ZAVAbout.dll failed" >&2
    "$ZAV_WINE" regsvr32 /s /u 'C:\Program Files\Varnholt\Shared\AboutPanel.dll' || echo "regsvr32 /u AboutPanel.dll failed" >&2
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
  # Xvfb picks a free display itself and writes its number once it accepts clients. Lock files
  # alone do not show every server: one in another root on this machine holds the same abstract
  # socket name, and a server of ours that cannot bind it ends at once.
  display_file=$demo/xvfb.display
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$display_file" >"$demo/xvfb.log" 2>&1 &
  xvfb_pid=$!
  until [ -s "$display_file" ]; do
    kill -0 $xvfb_pid 2>/dev/null || { xvfb_pid=; cat "$demo/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
  done
  export DISPLAY=:$(tr -dc 0-9 <"$display_file")
  echo "== Xvfb on display $DISPLAY (pid $xvfb_pid)"
fi
tools/wine-prefix.sh "$demo" --display

echo "== demo install"
drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files/Varnholt/Keldrun"
shared_dir="$drive_c/Program Files/Varnholt/Shared"
rm -rf "$install_dir" "$shared_dir"
mkdir -p "$install_dir" "$shared_dir"
cp "$product/ZAVAbout.dll" "$product/KeldrunHost.exe" "$install_dir/"
cp "$product/AboutPanel.dll" "$shared_dir/"
for file in "$product"/standins/*; do
  case $(basename "$file") in
    TEVMETER.EXE|TEVLINK.SYS) ;;  # left out, so that the page shows missing files
    *) cp "$file" "$install_dir/" ;;
  esac
done
printf 'USER=demo\r\nPRODUCT_SKU=21-07-55310\r\nLANG=en-US\r\n' >"$install_dir/ZAVSESS.TXT"
"$ZAV_WINE" reg add 'HKLM\Software\Varnholt\TEV' /v InstallDir /d 'C:\Program Files\Varnholt\Keldrun\' /f >/dev/null
echo "install directory: C:\\Program Files\\Varnholt\\Keldrun\\ ($(ls "$install_dir" | wc -l) files)"

"$ZAV_WINE" regsvr32 /s 'C:\Program Files\Varnholt\Shared\AboutPanel.dll' || fail "regsvr32 AboutPanel.dll failed"
echo "registered AboutPanel.dll"
registered=1
# The library registers itself: COM finds ZAVExtension, and with it the "Keldrun" page, only
# through what DllRegisterServer writes.
"$ZAV_WINE" regsvr32 /s 'C:\Program Files\Varnholt\Keldrun\ZAVAbout.dll' || fail "regsvr32 ZAVAbout.dll failed"
echo "registered ZAVAbout.dll"

cd "$install_dir"
if [ "$mode" = window ]; then
  echo "== Keldrun's main window is open on $DISPLAY: Help > About Keldrun... shows the box; close the window to end"
  status=0
  "$ZAV_WINE" KeldrunHost.exe || status=$?
  exit $status
fi

# The X clipboard's text after the keys `$@` (xdotool's commands) were pressed on the box, into
# `file`. A marker goes on the clipboard first, so that keys that copied nothing leave the marker.
copy_with_keys() {
  local file=$1
  shift
  xclip -quiet -selection clipboard <<<"(nothing copied)" >/dev/null 2>&1 &
  local marker=$!
  sleep 0.2
  xdotool "$@"
  sleep 0.5
  xclip -o -selection clipboard >"$file" 2>/dev/null || true
  # xclip ends once Wine owns the clipboard; when nothing was copied it still holds its marker.
  kill $marker 2>/dev/null || true
  wait $marker 2>/dev/null || true
}

# The module list page as a person uses it from the keyboard, its tab clicked (the sheet gives the
# tab control the focus): Tab gives the list the focus with no row selected, then each copy goes
# through the X clipboard into clipboard-<dpi>dpi-<step>.txt.
copy_steps=(none all menu one menukey)
copy_list() {
  local dpi=$1 at=$demo/clipboard-${1}dpi
  copy_with_keys "$at-none.txt" key Tab sleep 0.3 key ctrl+c
  copy_with_keys "$at-all.txt" key ctrl+a sleep 0.3 key ctrl+c
  copy_with_keys "$at-menu.txt" key shift+F10 sleep 0.5 key Down sleep 0.2 key Return
  copy_with_keys "$at-one.txt" key Home sleep 0.3 key ctrl+c
  copy_with_keys "$at-menukey.txt" key Menu sleep 0.5 key Down sleep 0.2 key Return
}

# What each copy must hold: the titles, then every row of the list as the report read them, or the
# first row alone once Home has selected it.
check_copies() {
  local dpi=$1 report=$2 at=$demo/clipboard-${1}dpi titles rows step expected keys
  titles="Module Name	Version	Size"
  rows=$(tr -d '\r' <"$report" | sed -n 's/^  row "\(.*\)"$/\1/p' | sed 's/" | "/\t/g')
  for step in "${copy_steps[@]}"; do
    case $step in
      none) keys="Tab, Ctrl+C (no row selected)"; expected="$titles"$'\n'"$rows" ;;
      all) keys="Ctrl+A, Ctrl+C"; expected="$titles"$'\n'"$rows" ;;
      menu) keys="Shift+F10, Copy (every row selected)"; expected="$titles"$'\n'"$rows" ;;
      one) keys="Home, Ctrl+C (the first row selected)"; expected="$titles"$'\n'"${rows%%$'\n'*}" ;;
      menukey) keys="the menu key, Copy (the first row selected)"; expected="$titles"$'\n'"${rows%%$'\n'*}" ;;
    esac
    [ "$(cat "$at-$step.txt" 2>/dev/null)" = "$expected" ] ||
      fail "at $dpi dpi, $keys did not put the rows on the clipboard: $(head -c 200 "$at-$step.txt" 2>/dev/null)"
    echo "copied with $keys: $(($(wc -l <"$at-$step.txt") - 1)) row(s), as the list shows them"
  done
}

# One run of the box at `dpi` (the prefix's LogPixels, from which Wine scales the dialog font and
# units): the report, a picture per page, and the module list page reached with a click on its tab
# and copied from the keyboard. Wine 8's modal property sheet does not turn pages on Ctrl+Tab (nor
# Ctrl+Page Down): the keys reach the sheet's thread with Control down, and its dialog loop moves
# the focus as for Tab, though PSM_ISDIALOGMESSAGE turns the page for the same message. So the page
# is reached with its tab, as a person with a mouse reaches it; Windows' sheet takes Ctrl+Tab.
show_box() {
  local dpi=$1 report=$demo/about-report-${1}dpi.txt
  rm -f "$report" "$report".* "$demo"/about-${dpi}dpi-*.png "$demo"/clipboard-${dpi}dpi*.txt
  wineserver -k 2>/dev/null || true
  "$ZAV_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  local report_win
  report_win=$(winepath -w "$report" 2>/dev/null) || true
  [ -n "$report_win" ] || fail "winepath could not name the report file"
  # The component announces each page once it has painted and holds it until its picture is taken.
  ZAV_ABOUTPANEL_REPORT=$report_win ZAV_ABOUTPANEL_HOLD_MS=120000 "$ZAV_WINE" KeldrunHost.exe /about &
  local host=$! page=0 shots=() list_page=
  while kill -0 $host 2>/dev/null; do
    local signal=$report.page$page
    if [ -e "$signal" ]; then
      read -r _ x y width height < <(tr -d '\r' <"$signal")
      local screen=$demo/about-${dpi}dpi-screen.png
      [ $page -eq 0 ] || screen=$demo/about-${dpi}dpi-screen.page$page.png
      import -display "$DISPLAY" -window root "$screen"
      local shot=$demo/about-${dpi}dpi-page$page.png
      convert "$screen" -crop "${width}x${height}+${x}+${y}" +repage "$shot"
      [ $page -eq 0 ] || rm -f "$screen"
      shots+=("$shot")
      # The report is written before the first page is announced: it names the page of the list.
      [ -n "$list_page" ] || list_page=$(tr -d '\r' <"$report" | awk '/^page [0-9]+ /{p=$2} /^  columns /{print p; exit}')
      [ "$page" != "$list_page" ] || copy_list "$dpi"
      if [ -n "$list_page" ] && [ $((page + 1)) -eq "$list_page" ]; then
        # The list's page comes next: its tab clicked, the sheet announces it as it stands.
        local tab
        tab=$(tr -d '\r' <"$signal" | awk -v n="$list_page" '$1 == "tab" && $2 == n {print $3 + int($5 / 2), $4 + int($6 / 2)}')
        [ -n "$tab" ] || fail "the component named no tab for page $list_page"
        xdotool mousemove $tab click 1
      else
        : >"$signal.taken"
      fi
      page=$((page + 1))
    fi
    sleep 0.1
  done
  local status=0
  wait $host || status=$?
  echo "== what the About box showed at $dpi dpi"
  [ -f "$report" ] || fail "the About box could not be read: the component wrote no report (KeldrunHost.exe exit code $status)"
  tr -d '\r' <"$report" | iconv -f CP1252 -t UTF-8
  for shot in "${shots[@]}"; do echo "screenshot: $shot"; done
  [ ${#shots[@]} -gt 0 ] && echo "screenshot: $demo/about-${dpi}dpi-screen.png (the whole screen, the host behind the box)"
  [ $status -eq 0 ] || fail "KeldrunHost.exe ended with exit code $status at $dpi dpi"
  grep -q '^sheet ' "$report" && fail "the About box was not shown whole: $(grep '^sheet ' "$report" | tr -d '\r')"
  local pages
  pages=$(sed -n 's/^pages \([0-9]*\).*/\1/p' "$report")
  [ -n "$pages" ] && [ "$pages" -gt 0 ] || fail "the report names no pages"
  [ ${#shots[@]} -eq "$pages" ] || fail "${#shots[@]} of $pages pages were announced as painted and pictured"
  if tr -d '\r' <"$report" | grep -q '^clipped: list row .* file name '; then
    fail "a file name is cut at $dpi dpi"
  fi
  echo "keyboard: the list's page reached with a click on its tab (Wine's modal property sheet does not turn pages on Ctrl+Tab)"
  check_copies "$dpi" "$report"
  iconv -f UTF-8 -t UTF-8 "$demo/clipboard-${dpi}dpi-none.txt" | sed 's/^/clipboard: /'
  return 0
}

for dpi in ${ZAV_DEMO_DPIS:-96 120 144}; do show_box "$dpi"; done
"$ZAV_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
exit 0
