# Builds ZAVAbout.msi from a fresh capture of the DLL's own registration, so that the package
# always holds what DllRegisterServer writes.
#   cmake -DSOURCE_DIR=<checkout> -DDLL=<ZAVAbout.dll> -DCAPTURE=<ZAVRegCapture.exe> -DOUTPUT_DIR=<dir>
#         [-DWINE_PREFIX=<a running prefix for the capture> -DWINE_ARCH=win32|win64 -DWINE=<loader>]
#         [-DSIGN=ON] [-DCOMMIT=<the commit the package is named for, default the checkout's HEAD>]
#         -P BuildMsi.cmake
# Without WINE_PREFIX the capture runs in OUTPUT_DIR/wine (for x64: a 64-bit Windows in
# OUTPUT_DIR/x64/wine), made on the first build and stopped after the capture.
# OUTPUT_DIR receives ZAVAbout.dll, the fragment ZAVAbout.fragment.wxs beside it (wixl finds a
# File's Source next to the source that names it) and ZAVAbout.msi; with -DARCH=x64 (the x64 DLL
# and its capture) the DLL and the fragment go to OUTPUT_DIR/x64 and the package is
# ZAVAbout-x64.msi, for ProgramFiles64Folder, with its own UpgradeCode. With -DSIGN=ON the DLL
# copy is signed before it goes into the package, and the package after (tools/sign.sh).
foreach(variable SOURCE_DIR DLL CAPTURE OUTPUT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "BuildMsi.cmake needs -D${variable}=...")
  endif()
endforeach()
get_filename_component(OUTPUT_DIR ${OUTPUT_DIR} ABSOLUTE)
find_program(WIXL wixl REQUIRED)

# sign(file): tools/sign.sh, with the certificate it is given in the environment or its test one.
function(sign file)
  execute_process(COMMAND bash ${SOURCE_DIR}/tools/sign.sh ${file} RESULT_VARIABLE rc ERROR_VARIABLE error)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot sign ${file}: ${error}")
  endif()
endfunction()
if(NOT WINE_ARCH)
  set(WINE_ARCH win32)
endif()
if(NOT WINE)
  set(WINE wine)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/VersionBlock.cmake)
read_version_block(${DLL} version language)
include(${CMAKE_CURRENT_LIST_DIR}/PackageIdentity.cmake)

if(ARCH STREQUAL "x64")
  set(parts_dir ${OUTPUT_DIR}/x64)
  set(package ${OUTPUT_DIR}/ZAVAbout-x64.msi)
  set(upgrade_code {6A1D4E3E-85C3-4B7E-9F02-3C8D71A5B640})
  set(package_defines -D Platform=x64 -D ProgramFiles=ProgramFiles64Folder)
else()
  set(ARCH x86)
  set(parts_dir ${OUTPUT_DIR})
  set(package ${OUTPUT_DIR}/ZAVAbout.msi)
  set(upgrade_code {6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640})
  set(package_defines -D Platform=x86 -D ProgramFiles=ProgramFilesFolder)
endif()
# The upgrade policy: one ProductCode per commit, version and platform, so that a rebuild of one
# commit is the same product and any other build of the package is another one that replaces it
# (README, "The upgrade policy").
package_guid(${upgrade_code} "ProductCode|${version}|${ARCH}|${COMMIT}" product_code)
list(APPEND package_defines -D UpgradeCode=${upgrade_code} -D ProductCode=${product_code})
file(MAKE_DIRECTORY ${parts_dir})
file(REMOVE ${package} ${parts_dir}/ZAVAbout.fragment.wxs)
file(COPY_FILE ${DLL} ${parts_dir}/ZAVAbout.dll)
# The DLL is signed before it goes into the package, the package after it is built.
if(SIGN)
  sign(${parts_dir}/ZAVAbout.dll)
endif()
# The cabinet records each file's time: the build's date, not the copy's.
execute_process(COMMAND touch -d @${EPOCH} ${parts_dir}/ZAVAbout.dll)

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
include(${CMAKE_CURRENT_LIST_DIR}/PackageTables.cmake)
if(SIGN)
  sign(${package})
endif()
message(STATUS "${package}: Keldrun About-box library ${version} (${ARCH}), ProductCode ${product_code}")
