# Builds ZAVAbout.msi from a fresh capture of the DLL's own registration, so that the package
# always holds what DllRegisterServer writes.
#   cmake -DSOURCE_DIR=<checkout> -DDLL=<ZAVAbout.dll> -DCAPTURE=<ZAVRegCapture.exe> -DOUTPUT_DIR=<dir>
#         [-DWINE_PREFIX=<a running prefix for the capture> -DWINE_ARCH=win32|win64 -DWINE=<loader>]
#         -P BuildMsi.cmake
# Without WINE_PREFIX the capture runs in OUTPUT_DIR/wine (for x64: a 64-bit Windows in
# OUTPUT_DIR/x64/wine), made on the first build and stopped after the capture.
# OUTPUT_DIR receives ZAVAbout.dll, the fragment ZAVAbout.fragment.wxs beside it (wixl finds a
# File's Source next to the source that names it) and ZAVAbout.msi; with -DARCH=x64 (the x64 DLL
# and its capture) the DLL and the fragment go to OUTPUT_DIR/x64 and the package is
# ZAVAbout-x64.msi, for ProgramFiles64Folder, with its own UpgradeCode.
foreach(variable SOURCE_DIR DLL CAPTURE OUTPUT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "BuildMsi.cmake needs -D${variable}=...")
  endif()
endforeach()
find_program(WIXL wixl REQUIRED)
if(NOT WINE_ARCH)
  set(WINE_ARCH win32)
endif()
if(NOT WINE)
  set(WINE wine)
endif()

# The file version of the version block: VS_FIXEDFILEINFO starts with the signature FEEF04BD,
# followed by the structure version and the two halves of the file version, all little-endian.
file(READ ${DLL} image HEX)
string(FIND "${image}" "bd04effe" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DLL} has no version block")
endif()
function(read_dword offset result)
  math(EXPR start "${at} + ${offset} * 2")
  string(SUBSTRING "${image}" ${start} 8 hex)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()
read_dword(8 most)
read_dword(12 least)
math(EXPR major "${most} >> 16")
math(EXPR minor "${most} & 65535")
math(EXPR build "${least} >> 16")
math(EXPR revision "${least} & 65535")
set(version "${major}.${minor}.${build}.${revision}")

if(ARCH STREQUAL "x64")
  set(parts_dir ${OUTPUT_DIR}/x64)
  set(package ${OUTPUT_DIR}/ZAVAbout-x64.msi)
  set(upgrade_code {6A1D4E3E-85C3-4B7E-9F02-3C8D71A5B640})
  set(package_defines -D Platform=x64 -D ProgramFiles=ProgramFiles64Folder -D UpgradeCode=${upgrade_code})
else()
  set(ARCH x86)
  set(parts_dir ${OUTPUT_DIR})
  set(package ${OUTPUT_DIR}/ZAVAbout.msi)
  set(upgrade_code {6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640})
  set(package_defines -D Platform=x86 -D ProgramFiles=ProgramFilesFolder -D UpgradeCode=${upgrade_code})
endif()
file(MAKE_DIRECTORY ${parts_dir})
file(REMOVE ${package} ${parts_dir}/ZAVAbout.fragment.wxs)
file(COPY_FILE ${DLL} ${parts_dir}/ZAVAbout.dll)

set(own_prefix FALSE)
if(NOT WINE_PREFIX)
  set(own_prefix TRUE)
  set(WINE_PREFIX ${parts_dir}/wine)
  if(ARCH STREQUAL "x64")
    set(WINE_ARCH win64)
    set(WINE /usr/lib/wine/wine64)
    file(WRITE ${parts_dir}/wine-tree.sh "WINEARCH=win64\nZAV_WINE=/usr/lib/wine/wine64\n")
  endif()
  execute_process(COMMAND ${SOURCE_DIR}/tools/wine-prefix.sh ${parts_dir} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot start the Wine prefix ${WINE_PREFIX}")
  endif()
endif()
string(REPLACE "/" "\\" dll_windows "Z:${parts_dir}/ZAVAbout.dll")
execute_process(COMMAND env WINEPREFIX=${WINE_PREFIX} WINEARCH=${WINE_ARCH} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                        ${WINE} ${CAPTURE} --format wix --upgrade-code ${upgrade_code} ${dll_windows}
                OUTPUT_FILE ${parts_dir}/ZAVAbout.fragment.wxs ERROR_VARIABLE capture_error RESULT_VARIABLE rc)
if(own_prefix)
  execute_process(COMMAND ${SOURCE_DIR}/tools/wine-prefix.sh ${parts_dir} --stop)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the capture failed (${rc}): ${capture_error}")
endif()

execute_process(COMMAND ${WIXL} -a ${ARCH} -D ProductVersion=${version} ${package_defines} -o ${package}
                        ${SOURCE_DIR}/installer/ZAVAbout.wxs ${parts_dir}/ZAVAbout.fragment.wxs
                RESULT_VARIABLE rc OUTPUT_VARIABLE wixl_output ERROR_VARIABLE wixl_output)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wixl failed (${rc}): ${wixl_output}")
endif()
message(STATUS "${package}: Keldrun About-box library ${version} (${ARCH})")
