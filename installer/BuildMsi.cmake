# Builds ZAVAbout.msi from a fresh capture of the DLL's own registration, so that the package
# always holds what DllRegisterServer writes.
#   cmake -DSOURCE_DIR=<checkout> -DDLL=<ZAVAbout.dll> -DCAPTURE=<ZAVRegCapture.exe> -DOUTPUT_DIR=<dir>
#         [-DWINE_PREFIX=<a running prefix for the capture> -DWINE_ARCH=win32|win64 -DWINE=<loader>]
#         -P BuildMsi.cmake
# Without WINE_PREFIX the capture runs in OUTPUT_DIR/wine, made on the first build and stopped
# after the capture.
# OUTPUT_DIR receives ZAVAbout.dll, the fragment ZAVAbout.fragment.wxs beside it (wixl finds a
# File's Source next to the source that names it) and ZAVAbout.msi.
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

file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(REMOVE ${OUTPUT_DIR}/ZAVAbout.msi ${OUTPUT_DIR}/ZAVAbout.fragment.wxs)
file(COPY_FILE ${DLL} ${OUTPUT_DIR}/ZAVAbout.dll)

set(own_prefix FALSE)
if(NOT WINE_PREFIX)
  set(own_prefix TRUE)
  set(WINE_PREFIX ${OUTPUT_DIR}/wine)
  execute_process(COMMAND ${SOURCE_DIR}/tools/wine-prefix.sh ${OUTPUT_DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot start the Wine prefix ${WINE_PREFIX}")
  endif()
endif()
string(REPLACE "/" "\\" dll_windows "Z:${OUTPUT_DIR}/ZAVAbout.dll")
execute_process(COMMAND env WINEPREFIX=${WINE_PREFIX} WINEARCH=${WINE_ARCH} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                        ${WINE} ${CAPTURE} --format wix ${dll_windows}
                OUTPUT_FILE ${OUTPUT_DIR}/ZAVAbout.fragment.wxs ERROR_VARIABLE capture_error RESULT_VARIABLE rc)
if(own_prefix)
  execute_process(COMMAND ${SOURCE_DIR}/tools/wine-prefix.sh ${OUTPUT_DIR} --stop)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the capture failed (${rc}): ${capture_error}")
endif()

execute_process(COMMAND ${WIXL} -D ProductVersion=${version} -o ${OUTPUT_DIR}/ZAVAbout.msi
                        ${SOURCE_DIR}/installer/ZAVAbout.wxs ${OUTPUT_DIR}/ZAVAbout.fragment.wxs
                RESULT_VARIABLE rc OUTPUT_VARIABLE wixl_output ERROR_VARIABLE wixl_output)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wixl failed (${rc}): ${wixl_output}")
endif()
message(STATUS "${OUTPUT_DIR}/ZAVAbout.msi: Keldrun About-box library ${version}")
