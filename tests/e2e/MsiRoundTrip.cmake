# ZAVAbout.msi, built as tools/msi.sh builds it, installed and removed by Wine's msiexec in a clean
# prefix: the install writes exactly what regsvr32 writes for the installed path (in another
# clean prefix), a script client and the About box work from the installed copy, and the removal
# takes the folder away and leaves HKCR as it was, but for the empty containers the installer
# engine keeps for itself after its first install.
#   -DPREFIXES=<clean prefixes> -DSOURCE_DIR=<checkout> -DCAPTURE=<exe> -DDLL=<ZAVAbout.dll>
#   -DABOUTPANEL=<AboutPanel.dll> -DHOST=<KeldrunHost.exe> -DSCRIPT=<windows path of .vbs> -DWORK=<dir>
#   [-DARCH=x86|x64, the build of the DLL]
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
# The package's folder: ProgramFilesFolder of the x86 package is "Program Files (x86)" in a 64-bit
# Windows; the x64 package's ProgramFiles64Folder is "Program Files".
if(ARCH STREQUAL "x64")
  set(package_name ZAVAbout-x64.msi)
  set(program_files "Program Files")
elseif(WINE_ARCH STREQUAL "win64")
  set(package_name ZAVAbout.msi)
  set(program_files "Program Files (x86)")
else()
  set(package_name ZAVAbout.msi)
  set(program_files "Program Files")
endif()
set(install_dir "C:\\${program_files}\\Varnholt\\Keldrun")
set(installed_dll "${install_dir}\\ZAVAbout.dll")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
clone_prefix(reference)
clone_prefix(installed)

# The package, from a capture in the reference prefix (which a capture leaves as it was).
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DDLL=${DLL} -DCAPTURE=${CAPTURE}
                        -DOUTPUT_DIR=${WORK}/msi -DWINE_PREFIX=${reference}
                        -DWINE_ARCH=${WINE_ARCH} -DWINE=${WINE} -DARCH=${ARCH} -P ${SOURCE_DIR}/installer/BuildMsi.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("BuildMsi.cmake failed: ${out} ${err}")
endif()
windows_path(${WORK}/msi/${package_name} msi)

set(engine_keys "HKEY_CLASSES_ROOT\\\\Installer[]\\\\]")

file(MAKE_DIRECTORY "${reference}/drive_c/${program_files}/Varnholt/Keldrun")
file(COPY_FILE ${DLL} "${reference}/drive_c/${program_files}/Varnholt/Keldrun/ZAVAbout.dll")
in_prefix(${reference} COMMAND regsvr32 /s ${installed_dll})
export_key(${reference} HKCR ${WORK}/reference-HKCR.reg)
# A capture for that folder, imported over regsvr32's entries, changes nothing.
windows_path(${DLL} dll)
windows_path(${CAPTURE} capture)
in_prefix(${reference} OUTPUT_FILE ${WORK}/install-dir.reg COMMAND ${capture} --install-dir "${install_dir}\\" ${dll})
in_prefix(${reference} COMMAND reg import ${WORK}/install-dir.reg)
export_key(${reference} HKCR ${WORK}/reference-imported-HKCR.reg)
expect_same_file("HKCR after importing the --install-dir capture over regsvr32's entries"
                 ${WORK}/reference-HKCR.reg ${WORK}/reference-imported-HKCR.reg)

export_key(${installed} HKCR ${WORK}/before-HKCR.reg)
in_prefix(${installed} COMMAND msiexec /i ${msi} /qn)
if(NOT EXISTS "${installed}/drive_c/${program_files}/Varnholt/Keldrun/ZAVAbout.dll")
  fail("msiexec /i did not install ZAVAbout.dll into ${install_dir}")
endif()
export_key(${installed} HKCR ${WORK}/installed-HKCR.reg)
export_text(${WORK}/installed-HKCR.reg "(${engine_keys}|${ZAV_OTHER_VIEW_INTERFACE})" installed_text)
export_text(${WORK}/reference-HKCR.reg "(${engine_keys}|${ZAV_OTHER_VIEW_INTERFACE})" reference_text)
if(NOT installed_text STREQUAL reference_text)
  fail("HKCR after msiexec /i differs from regsvr32's: compare ${WORK}/installed-HKCR.reg and reference-HKCR.reg")
endif()
in_prefix(${installed} COMMAND cscript //nologo ${SCRIPT})
if(NOT wine_output MATCHES "^IZAVExtension")
  fail("the script client of the installed copy printed: ${wine_output}")
endif()

# The About box from the installed copy, with the stand-in component registered for it alone.
windows_path(${ABOUTPANEL} aboutpanel)
windows_path(${HOST} host)
windows_path(${WORK}/report.txt report)
in_prefix(${installed} COMMAND regsvr32 /s ${aboutpanel})
in_prefix(${installed} ENV ZAV_ABOUTPANEL_REPORT=${report} COMMAND ${host} /about ${installed_dll})
in_prefix(${installed} COMMAND regsvr32 /s /u ${aboutpanel})
file(READ ${WORK}/report.txt shown)
foreach(line "extension {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}: 1 page(s), AddPages 0x00000000" "page 1 \"Keldrun\"")
  string(FIND "${shown}" "${line}" at)
  if(at EQUAL -1)
    fail("the About box of the installed copy lacks ${line}:\n${shown}")
  endif()
endforeach()

in_prefix(${installed} COMMAND msiexec /x ${msi} /qn)
if(EXISTS "${installed}/drive_c/${program_files}/Varnholt/Keldrun")
  fail("msiexec /x left ${install_dir}")
endif()
export_key(${installed} HKCR ${WORK}/removed-HKCR.reg)
export_text(${WORK}/removed-HKCR.reg "${engine_keys}" removed_text)
export_text(${WORK}/before-HKCR.reg "${engine_keys}" before_text)
if(NOT removed_text STREQUAL before_text)
  fail("HKCR after msiexec /x differs from before the install: compare ${WORK}/removed-HKCR.reg and before-HKCR.reg")
endif()
# What is left beneath HKCR\Installer: the three empty containers, or nothing.
in_prefix(${installed} EXPECT any COMMAND reg query "HKCR\\Installer" /s)
string(REGEX REPLACE "[\r\n]+" "|" left "${wine_output}")
string(REGEX REPLACE "^\\|+|\\|+$" "" left "${left}")
set(containers "HKEY_CLASSES_ROOT\\Installer\\Features|HKEY_CLASSES_ROOT\\Installer\\Products|HKEY_CLASSES_ROOT\\Installer\\UpgradeCodes")
message(STATUS "left beneath HKCR\\Installer: ${left}")
if(NOT left STREQUAL "" AND NOT left STREQUAL containers)
  fail("after msiexec /x HKCR\\Installer holds more than the engine's empty containers: ${left}")
endif()
message(STATUS "msiexec /i wrote regsvr32's entries, the clients worked, msiexec /x restored HKCR")
stop_prefixes()
