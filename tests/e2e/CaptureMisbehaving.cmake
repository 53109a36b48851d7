# ZAVRegCapture.exe against DLLs whose DllRegisterServer misbehaves (CaptureMisbehaving.c), in a
# clean prefix: a crash, an exit of the process, a registration of nothing and writes beneath
# HKEY_USERS each end with exit 3 and one line, without a debugger and within the time limit; a
# write that no redirection reaches is reported; a capture killed half-way leaves its key, which
# the next capture sweeps away; parallel captures leave no Capture parent; and the real registry is
# as it was but for the one write the capture could only report.
#   -DPREFIXES=<clean prefixes> -DCAPTURE=<exe> -DMISBEHAVING=<CaptureMisbehaving.dll>
#   -DFIXTURE=<CaptureFixture.dll> -DWORK=<dir>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scratch)
file(COPY_FILE ${MISBEHAVING} ${WORK}/scratch/CaptureMisbehaving.dll)
file(COPY_FILE ${FIXTURE} ${WORK}/scratch/CaptureFixture.dll)
windows_path(${WORK}/scratch/CaptureMisbehaving.dll misbehaving)
windows_path(${WORK}/scratch/CaptureFixture.dll fixture)
windows_path(${CAPTURE} capture)
clone_prefix(prefix)
set(capture_parent "HKCU\\Software\\Varnholt\\ZAVAbout\\Capture")

set(exported_keys HKCU "HKU\\.DEFAULT" "HKLM\\Software")
function(export_registry tag)
  set(index 0)
  foreach(key ${exported_keys})
    export_key(${prefix} "${key}" ${WORK}/${tag}-${index}.reg)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()
export_registry(before)

# mode | exit code | pattern of the one line on standard error ("" for none)
set(cases
  "crash|3|^ZAVRegCapture: DllRegisterServer of .*CaptureMisbehaving.dll crashed: exception 0xC0000005$"
  "exit|3|^ZAVRegCapture: DllRegisterServer of .*CaptureMisbehaving.dll ended its process before it returned .exit code 0.$"
  "nothing|3|^ZAVRegCapture: DllRegisterServer of .*CaptureMisbehaving.dll returned S_OK but registered nothing$"
  "users|3|^ZAVRegCapture: DllRegisterServer of .*CaptureMisbehaving.dll wrote HKEY_USERS.\\.DEFAULT.Software.ZAVCaptureBypass, which no installer writes"
  # Wine's RegOpenCurrentUser opens the user's key through HKEY_USERS, which the capture redirects:
  # the write lands in the capture, beneath a key the registration cannot open, and so goes nowhere.
  # Windows' does not follow the redirection; the native-path case shows what the capture does then.
  "current-user|0|"
  "native-path|3|^ZAVRegCapture: DllRegisterServer of .*CaptureMisbehaving.dll changed the real registry past the capture.s redirection, at or beneath HKEY_USERS.S-[-0-9]+.Software.ZAVCaptureBypass ")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 mode)
  list(GET fields 1 code)
  list(GET fields 2 pattern)
  # A debugger started on a crash would hold the capture until the time limit.
  execute_process(COMMAND env WINEPREFIX=${prefix} WINEARCH=${WINE_ARCH} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                          ZAV_MISBEHAVE=${mode} ${WINE} ${capture} ${misbehaving}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 120)
  string(STRIP "${error}" message)
  if(NOT rc STREQUAL code OR (pattern STREQUAL "" AND NOT message STREQUAL "") OR NOT message MATCHES "${pattern}"
     OR message MATCHES "\n")
    fail("ZAV_MISBEHAVE=${mode}: exit ${rc} (not ${code}) with \"${message}\", not one line like ${pattern}")
  endif()
  if(code EQUAL 3 AND NOT output STREQUAL "")
    fail("ZAV_MISBEHAVE=${mode} wrote output beside its error: ${output}")
  endif()
  in_prefix(${prefix} EXPECT 1 COMMAND reg query ${capture_parent})
  if(NOT mode STREQUAL "native-path")
    foreach(bypass "HKCU\\Software\\ZAVCaptureBypass" "HKU\\.DEFAULT\\Software\\ZAVCaptureBypass")
      in_prefix(${prefix} EXPECT 1 COMMAND reg query ${bypass})
    endforeach()
  endif()
  message(STATUS "${mode}: exit ${rc} ${message}")
endforeach()
# The one write that went past the redirection, and was reported, is there; nothing else is.
in_prefix(${prefix} COMMAND reg delete "HKCU\\Software\\ZAVCaptureBypass" /f)

# A capture killed while its DLL registers leaves its key; the next capture sweeps it away.
file(WRITE ${WORK}/kill.sh [=[
export WINEPREFIX="$1" WINEARCH="$2" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine=$3
ZAV_MISBEHAVE=hang "$wine" "$4" "$5" </dev/null >/dev/null 2>&1 &
capture=$!
for attempt in $(seq 100); do
  if "$wine" reg query 'HKCU\Software\Varnholt\ZAVAbout\Capture' </dev/null 2>/dev/null | grep -q 'Capture\\[0-9]'; then
    kill -9 $capture
    wait $capture
    exit 0
  fi
  sleep 0.2
done
kill -9 $capture
exit 1
]=])
execute_process(COMMAND sh ${WORK}/kill.sh ${prefix} ${WINE_ARCH} ${WINE} ${capture} ${misbehaving}
                RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  fail("the capture of ZAV_MISBEHAVE=hang never made its key")
endif()
in_prefix(${prefix} COMMAND reg query ${capture_parent})
if(NOT wine_output MATCHES "Capture\\\\[0-9]+")
  fail("the killed capture left no key: ${wine_output}")
endif()
in_prefix(${prefix} OUTPUT_FILE ${WORK}/after-kill.reg COMMAND ${capture} ${fixture})
in_prefix(${prefix} EXPECT 1 COMMAND reg query ${capture_parent})
message(STATUS "a killed capture's key swept away by the next capture")

# Captures at once: each gives the whole file, and the last one out removes the parents.
file(WRITE ${WORK}/parallel.sh [=[
export WINEPREFIX="$1" WINEARCH="$2" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
for run in 1 2 3 4 5 6; do
  ("$3" "$4" "$5" </dev/null >"$6/parallel-$run.reg" 2>"$6/parallel-$run.err"; echo $? >"$6/parallel-$run.rc") &
done
wait
]=])
execute_process(COMMAND sh ${WORK}/parallel.sh ${prefix} ${WINE_ARCH} ${WINE} ${capture} ${fixture} ${WORK}
                TIMEOUT 300)
foreach(run 1 2 3 4 5 6)
  file(READ ${WORK}/parallel-${run}.rc rc)
  string(STRIP "${rc}" rc)
  if(NOT rc EQUAL 0)
    file(READ ${WORK}/parallel-${run}.err error)
    fail("parallel capture ${run} exited with ${rc}: ${error}")
  endif()
  expect_same_file("parallel capture ${run}" ${WORK}/after-kill.reg ${WORK}/parallel-${run}.reg)
endforeach()
in_prefix(${prefix} EXPECT 1 COMMAND reg query "HKCU\\Software\\Varnholt")
message(STATUS "six captures at once: the same file, and no HKCU\\Software\\Varnholt left")

export_registry(after)
set(index 0)
foreach(key ${exported_keys})
  expect_same_file("${key} after the captures" ${WORK}/before-${index}.reg ${WORK}/after-${index}.reg)
  math(EXPR index "${index} + 1")
endforeach()
stop_prefixes()
