#!/bin/bash
# Creates the private Wine prefix of a build tree (once) and starts its wineserver, which stays
# until `wine-prefix.sh BUILD_DIR --stop`. Windows get the null graphics driver unless
# --display is given, so property sheets and list views work without any X server; a prefix that
# draws on a display also gets Wine's fonts and the dialog font mapping of Windows 2000 and XP.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$1
shift
. "$here/wine-env.sh" "$build_dir"

if [ "${1:-}" = "--stop" ]; then
  wineserver -k 2>/dev/null || true
  exit 0
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  env -u DISPLAY wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
if [ "${1:-}" = "--display" ]; then
  "$ZAV_WINE" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1 || true
  "$ZAV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  # What is drawn is looked at: the platform's own fonts (Marlett for the caption buttons, MS Sans
  # Serif, Tahoma, ...), which this Wine does not load from the package's folder, go where Windows
  # keeps them. Dialogs that name "MS Shell Dlg" get MS Sans Serif, as on the Windows 2000 and XP
  # the product targets, so that a property sheet and its pages are laid out in the same font.
  cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  "$ZAV_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'MS Shell Dlg' \
    /d 'MS Sans Serif' /f </dev/null >/dev/null 2>&1
else
  env -u DISPLAY "$ZAV_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
fi
# The server that wrote the setting may have started its desktop with the driver of before (a new
# prefix has no setting yet), and it keeps that driver for its life: start afresh. The new server
# stays up between programs; it answers 2 when it is running already.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1 || [ $? -eq 2 ]
# The first program of a server starts the prefix's services, which keep its output open for as
# long as they run: let that be a program whose output goes nowhere.
"$ZAV_WINE" reg query 'HKCU\Software\Wine\Drivers' </dev/null >/dev/null 2>&1 || true
# A test that finds no server starts one, and that server and the services it starts hold the
# test's output open for their whole life, so ctest waits for them until its time-out. Make sure
# the server is up before anything else runs: `wineserver -p` answers 2 while one runs, and starts
# one (answering 0) when none does.
for attempt in 1 2 3; do
  rc=0
  wineserver -p </dev/null >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 2 ] && break
  "$ZAV_WINE" reg query 'HKCU\Software\Wine\Drivers' </dev/null >/dev/null 2>&1 || true
done
