# ZAVRegCapture.exe under Wine, in clean prefixes: its reg5 file of a DLL in a scratch folder,
# imported, gives the HKCR that regsvr32 gives for the same path, and a script client then creates
# the class; so does its reg4 file; the fixture's reg5 file is the registry editor's, byte for
# byte; a per-user file lands in HKCU\Software\Classes only; every error ends with its exit code
# and message; and no capture changes the real HKCR, HKLM or HKCU. (What each format writes for
# given entries, and that the formats agree, the capture_writer_tests check.)
#   -DPREFIXES=<clean prefixes> -DCAPTURE=<exe> -DDLL=<ZAVAbout.dll> -DFIXTURE=<CaptureFixture.dll>
#   -DNO_ENTRY_POINT=<a DLL without DllRegisterServer> -DSCRIPT=<windows path of .vbs> -DWORK=<dir>
#   [-DOTHER_DLL=<windows path of the ZAVAbout.dll of the other bitness>]
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
set(clsid "{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scratch)
file(COPY_FILE ${DLL} ${WORK}/scratch/ZAVAbout.dll)
file(COPY_FILE ${FIXTURE} ${WORK}/scratch/CaptureFixture.dll)
file(WRITE ${WORK}/scratch/NotADll.dll "plain text, no PE image\n")
windows_path(${WORK}/scratch/ZAVAbout.dll dll)
windows_path(${WORK}/scratch/CaptureFixture.dll fixture)
windows_path(${CAPTURE} capture)
clone_prefix(imported)
clone_prefix(imported4)
clone_prefix(registered)
clone_prefix(per_user)

# The real registry as exports: HKCR and HKCU whole; HKLM as the list of its subkeys and an
# export of each, since each Wine program that opens the display adds a key of its own beneath
# HKLM\System\CurrentControlSet\Control\Video, which is left out of the comparison.
set(hklm_parts Hardware Software System)
function(export_registry tag)
  foreach(root HKCR HKCU)
    export_key(${imported} ${root} ${WORK}/${tag}-${root}.reg)
  endforeach()
  in_prefix(${imported} COMMAND reg query HKLM)
  file(WRITE ${WORK}/${tag}-HKLM.txt "${wine_output}")
  foreach(part ${hklm_parts})
    export_key(${imported} "HKLM\\${part}" ${WORK}/${tag}-HKLM-${part}.reg)
  endforeach()
endfunction()
export_registry(before)

# capture(name args...): the output of one successful capture in ${WORK}/<name>.
function(capture name)
  in_prefix(${imported} OUTPUT_FILE ${WORK}/${name} COMMAND ${capture} ${ARGN})
endfunction()
capture(zavabout.reg ${dll})
capture(zavabout4.reg --format reg4 ${dll})
capture(user.reg --format reg5 --scope user ${dll})
capture(fixture.reg ${fixture})

# exit code | message pattern | environment | arguments, separated by commas. An error line to a
# pipe is UTF-8: a letter that no code page of the machine holds arrives as it was given.
set(error_cases
  "2|^ZAVRegCapture: no DLL given. usage: ZAVRegCapture.exe|-|-"
  "2|^ZAVRegCapture: unknown format \"xml\". usage:|-|--format,xml,${dll}"
  "2|--install-dir is for the .reg formats|-|--format,wix,--install-dir,C:\\x,${dll}"
  "2|^ZAVRegCapture: cannot load .*Missing.dll: Win32 error 126|-|Z:${WORK}/scratch/Missing.dll"
  "2|^ZAVRegCapture: cannot load C:.Büro.łódź€.dll: Win32 error 126|-|C:/Büro/łódź€.dll"
  "2|^ZAVRegCapture: cannot load .*NotADll.dll: Win32 error [0-9]+|-|Z:${WORK}/scratch/NotADll.dll"
  "2|^ZAVRegCapture: .*has no export DllRegisterServer: Win32 error 127|-|${NO_ENTRY_POINT}"
  "3|^ZAVRegCapture: DllRegisterServer of .*CaptureFixture.dll failed: HRESULT 0x80040201|ZAV_FIXTURE_FAIL=1|${fixture}"
  "2|^ZAVRegCapture: the value .Bytes. of HKEY_CLASSES_ROOT.ZAVCaptureFixture.Values is binary .REG_BINARY., which wixl would install as a string of hex digits: use --format reg5 or reg4, which carry it$|-|--format,wix,--upgrade-code,{6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640},${fixture}")
# A DLL of the other bitness: its own build's capture is named.
if(OTHER_DLL)
  list(APPEND error_cases
    "2|^ZAVRegCapture: .*ZAVAbout.dll is a [0-9]+-bit DLL, and a capture runs in its DLL.s bitness: use the x[0-9]+ ZAVRegCapture.exe. usage:|-|${OTHER_DLL}")
endif()
foreach(case ${error_cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 code)
  list(GET fields 1 pattern)
  list(GET fields 2 environment)
  list(GET fields 3 arguments)
  string(REPLACE "," ";" arguments "${arguments}")
  if(environment STREQUAL "-")
    set(environment)
  endif()
  if(arguments STREQUAL "-")
    set(arguments)
  endif()
  string(REPLACE "/" "\\" arguments "${arguments}")
  in_prefix(${imported} EXPECT ${code} ENV ${environment} COMMAND ${capture} ${arguments})
  string(STRIP "${wine_error}" message)
  if(NOT message MATCHES "${pattern}" OR message MATCHES "\n" OR NOT wine_output STREQUAL "")
    fail("ZAVRegCapture ${arguments} wrote \"${wine_output}\" and the message \"${message}\", not one line like ${pattern}")
  endif()
  message(STATUS "exit ${code}: ${message}")
endforeach()

export_registry(after)
foreach(file HKCR.reg HKCU.reg HKLM.txt HKLM-Hardware.reg HKLM-Software.reg)
  expect_same_file("${file} after the captures" ${WORK}/before-${file} ${WORK}/after-${file})
endforeach()
set(wine_video "HKEY_LOCAL_MACHINE\\\\System\\\\CurrentControlSet\\\\Control\\\\Video\\\\")
export_text(${WORK}/before-HKLM-System.reg "${wine_video}" before)
export_text(${WORK}/after-HKLM-System.reg "${wine_video}" after)
if(NOT before STREQUAL after)
  fail("HKLM\\System differs after the captures: compare ${WORK}/before-HKLM-System.reg and after-HKLM-System.reg")
endif()

# The fixture's file as the registry editor writes it: what went through HKLM\Software\Classes
# under HKCR, the texts escaped, hex lines broken.
string(JOIN "\r\n" expected
  "Windows Registry Editor Version 5.00" ""
  "[HKEY_CLASSES_ROOT\\ZAVCaptureFixture]" ""
  "[HKEY_CLASSES_ROOT\\ZAVCaptureFixture\\Empty]" ""
  "[HKEY_CLASSES_ROOT\\ZAVCaptureFixture\\Formatted]"
  "\"Braces\"=\"{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640} a {b} c {{d}} } e {\""
  "\"Tab\"=\"a\tb\""
  "\"{Name}\"=\"x\"" ""
  "[HKEY_CLASSES_ROOT\\ZAVCaptureFixture\\Values]"
  "@=\"a \\\"quoted\\\" C:\\\\folder\\\\ [bracketed] & <tagged> text\""
  "\"Bytes\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,93,\\"
  "  9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11"
  "\"Expand\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,\\"
  "  00,25,00,5c,00,73,00,79,00,73,00,74,00,65,00,6d,00,33,00,32,00,00,00"
  "\"Number\"=dword:8000002a" ""
  "[HKEY_CLASSES_ROOT\\ZAVCaptureFixture.Machine]" "@=\"machine\"" ""
  "[HKEY_CURRENT_USER\\Software]" ""
  "[HKEY_CURRENT_USER\\Software\\ZAVCaptureFixture]" "\"Setting\"=\"user\"" "" "")
# UTF-16LE after its byte-order mark, compared byte for byte.
string(HEX "${expected}" expected_hex)
string(REGEX REPLACE "(..)" "\\100" expected_hex "${expected_hex}")
file(READ ${WORK}/fixture.reg fixture_hex HEX)
if(NOT fixture_hex STREQUAL "fffe${expected_hex}")
  fail("the fixture's reg5 file ${WORK}/fixture.reg is not:\n${expected}")
endif()
# Its HKCR\ZAVCaptureFixture part imported and exported again by the platform's reg comes back
# byte for byte.
in_prefix(${per_user} COMMAND reg import ${WORK}/fixture.reg)
export_key(${per_user} "HKCR\\ZAVCaptureFixture" ${WORK}/fixture-exported.reg)
file(READ ${WORK}/fixture-exported.reg exported HEX)
file(READ ${WORK}/fixture.reg captured HEX)
string(LENGTH "${exported}" length)
string(SUBSTRING "${captured}" 0 ${length} captured_part)
if(NOT captured_part STREQUAL exported)
  fail("reg export of the imported fixture differs from the capture: compare ${WORK}/fixture-exported.reg and fixture.reg")
endif()

# The capture imported, in either version of the file, gives what regsvr32 writes for the DLL at
# the same path.
in_prefix(${registered} COMMAND regsvr32 /s ${dll})
export_key(${registered} HKCR ${WORK}/registered-HKCR.reg)
foreach(import "imported|zavabout.reg" "imported4|zavabout4.reg")
  string(REPLACE "|" ";" fields "${import}")
  list(GET fields 0 prefix)
  list(GET fields 1 file)
  in_prefix(${${prefix}} COMMAND reg import ${WORK}/${file})
  export_key(${${prefix}} HKCR ${WORK}/${prefix}-HKCR.reg)
  expect_same_registration("HKCR after reg import of ${file} and after regsvr32" ${WORK}/${prefix}-HKCR.reg
                           ${WORK}/registered-HKCR.reg)
endforeach()
expect_script_client(${imported} "the script client of the imported capture")
message(STATUS "imported capture = regsvr32's HKCR; script client: ${wine_output}")

# Per user: the entries under HKCU\Software\Classes (the machine's, as the units check), imported
# there alone. Windows shows them in HKCR, merged with the machine's classes; Wine 8 does not
# merge (HKCR is the machine's Software\Classes alone, and a client there does not find the
# class), so on Wine that one check only reports what the platform does.
in_prefix(${per_user} COMMAND reg import ${WORK}/user.reg)
in_prefix(${per_user} EXPECT 1 COMMAND reg query "HKLM\\Software\\Classes\\CLSID\\${clsid}")
in_prefix(${per_user} COMMAND reg query "HKCU\\Software\\Classes\\CLSID\\${clsid}\\InprocServer32")
in_prefix(${per_user} EXPECT any COMMAND reg query "HKCR\\CLSID\\${clsid}\\InprocServer32")
set(merged_query ${wine_rc})
in_prefix(${per_user} EXPECT any COMMAND cscript //nologo ${SCRIPT})
string(STRIP "${wine_output}" script_output)
if(merged_query EQUAL 0)
  if(NOT wine_rc EQUAL 0)
    fail("HKCR shows the per-user class, but the script client failed: ${script_output}")
  endif()
  message(STATUS "per-user entries: HKCR merges HKCU\\Software\\Classes; script client: ${script_output}")
else()
  message(STATUS "per-user entries: this Wine does not merge HKCU\\Software\\Classes into HKCR "
                 "(reg query exit ${merged_query}; script client: ${script_output}); the merged view is not checked")
endif()
stop_prefixes()
