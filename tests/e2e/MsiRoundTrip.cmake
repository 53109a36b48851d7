# ZAVAbout.msi, built and signed as a release builds it (the DLL signed before it goes into the
# package, the package after), installed and removed by Wine's msiexec in a clean prefix: both
# signatures verify against the test authority and fail once a byte of the file changes; the
# package's File table carries the DLL's version and language, without a file hash; the signed DLL
# registers with regsvr32 (in another clean prefix), and the install writes exactly what regsvr32
# writes for the installed path; a script client and the About box work from the installed copy;
# the removal takes the folder away and leaves HKCR as it was, but for the empty containers the
# installer engine keeps for itself after its first install.
#   -DPREFIXES=<clean prefixes> -DSOURCE_DIR=<checkout> -DCAPTURE=<exe> -DDLL=<ZAVAbout.dll>
#   -DABOUTPANEL=<AboutPanel.dll> -DHOST=<KeldrunHost.exe> -DSCRIPT=<windows path of .vbs> -DWORK=<dir>
#   [-DARCH=x86|x64, the build of the DLL]
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
package_layout()
set(install_dir "C:\\${program_files}\\Varnholt\\Keldrun")
set(installed_dll "${install_dir}\\ZAVAbout.dll")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
clone_prefix(reference)
clone_prefix(installed)

# The signed package, from a capture in the reference prefix (which a capture leaves as it was),
# signed with a test authority of its own.
set(signing ${WORK}/signing)
execute_process(COMMAND env -u ZAV_SIGN_PFX -u ZAV_SIGN_PASS_FILE ZAV_SIGN_DIR=${signing}
                        ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DDLL=${DLL} -DCAPTURE=${CAPTURE}
                        -DOUTPUT_DIR=${WORK}/msi -DWINE_PREFIX=${reference} -DSIGN=ON
                        -DWINE_ARCH=${WINE_ARCH} -DWINE=${WINE} -DARCH=${ARCH} -P ${SOURCE_DIR}/installer/BuildMsi.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("BuildMsi.cmake failed: ${out} ${err}")
endif()
windows_path(${WORK}/msi/${package_name} msi)
set(signed_dll ${WORK}/msi/${parts}ZAVAbout.dll)

# verify(file expect): osslsigncode verify against the test authority succeeds (0) or fails (1).
function(verify file expect)
  execute_process(COMMAND osslsigncode verify -CAfile ${signing}/test-ca.pem -in ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect)
    fail("osslsigncode verify of ${file} exited with ${rc}, not ${expect}: ${out} ${err}")
  endif()
endfunction()
verify(${signed_dll} 0)
verify(${WORK}/msi/${package_name} 0)
# The packaged DLL is the signed one: the cabinet holds the copy that verified.
execute_process(COMMAND msiextract -C ${WORK}/extracted ${WORK}/msi/${package_name} OUTPUT_QUIET RESULT_VARIABLE rc)
file(GLOB_RECURSE packaged ${WORK}/extracted/*/ZAVAbout.dll)
if(NOT rc EQUAL 0 OR NOT packaged)
  fail("msiextract found no ZAVAbout.dll in ${WORK}/msi/${package_name}")
endif()
expect_same_file("the packaged DLL and the signed one" ${packaged} ${signed_dll})
# A file changed after signing fails: a byte of the DLL's code, and a row of the package.
file(COPY_FILE ${signed_dll} ${WORK}/changed.dll)
file(READ ${WORK}/changed.dll code_byte OFFSET 3000 LIMIT 1 HEX)
set(other X)
if(code_byte STREQUAL "58")
  set(other Y)
endif()
execute_process(COMMAND sh -c "printf ${other} | dd of='${WORK}/changed.dll' bs=1 seek=3000 conv=notrunc 2>/dev/null")
verify(${WORK}/changed.dll 1)
file(COPY_FILE ${WORK}/msi/${package_name} ${WORK}/changed.msi)
execute_process(COMMAND msibuild ${WORK}/changed.msi -q "UPDATE `Property` SET `Value` = 'Someone Else' WHERE `Property` = 'Manufacturer'")
verify(${WORK}/changed.msi 1)

# The File table: the DLL's version and language from its version block, and no file hash (which
# is for unversioned files).
include(${SOURCE_DIR}/installer/VersionBlock.cmake)
read_version_block(${DLL} version language)
execute_process(COMMAND msiinfo export ${WORK}/msi/${package_name} File OUTPUT_VARIABLE file_table)
if(NOT file_table MATCHES "\nZAVAbout\\.dll\tZAVAbout\\.dll\tZAVAbout\\.dll\t[0-9]+\t${version}\t${language}\t")
  fail("the File row of ZAVAbout.dll lacks the version ${version} and language ${language}:\n${file_table}")
endif()
execute_process(COMMAND msiinfo export ${WORK}/msi/${package_name} MsiFileHash OUTPUT_VARIABLE hash_table)
if(hash_table MATCHES "\nZAVAbout\\.dll\t")
  fail("the versioned ZAVAbout.dll has a row in MsiFileHash:\n${hash_table}")
endif()

set(engine_keys "HKEY_CLASSES_ROOT\\\\Installer[]\\\\]")

file(MAKE_DIRECTORY "${reference}/drive_c/${program_files}/Varnholt/Keldrun")
file(COPY_FILE ${signed_dll} "${reference}/drive_c/${program_files}/Varnholt/Keldrun/ZAVAbout.dll")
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
expect_script_client(${installed} "the script client of the installed copy")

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
