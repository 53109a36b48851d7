# Two packages made from the capture, ZAVAbout.msi and one of the stand-in component
# AboutPanel.dll in the same folder, installed by Wine's msiexec in one clean prefix: their
# components differ, so removing either takes its own file and keys away and leaves the other's
# file and keys as they were (ZAVAbout's still serving a script client); removing both leaves HKCR as before, but for the
# installer engine's containers.
#   -DPREFIXES=<clean prefixes> -DSOURCE_DIR=<checkout> -DCAPTURE=<exe> -DDLL=<ZAVAbout.dll>
#   -DABOUTPANEL=<AboutPanel.dll> -DHOST=<KeldrunHost.exe> -DSCRIPT=<windows path of .vbs> -DWORK=<dir>
#   [-DARCH=x86|x64, the build of the DLLs]
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ComponentPackage.cmake)
if(ARCH STREQUAL "x64")
  set(package_name ZAVAbout-x64.msi)
else()
  set(ARCH x86)
  set(package_name ZAVAbout.msi)
endif()
if(ARCH STREQUAL "x64" OR NOT WINE_ARCH STREQUAL "win64")
  set(program_files "Program Files")
else()
  set(program_files "Program Files (x86)")
endif()
set(folder "${program_files}/Varnholt/Keldrun")
set(installed_dll "C:\\${program_files}\\Varnholt\\Keldrun\\ZAVAbout.dll")
set(engine_keys "HKEY_CLASSES_ROOT\\\\Installer[]\\\\]")
# The component's class, where the 64-bit registry editor shows an x86 package's entries in a 64-bit
# Windows too.
set(panel_keys "HKEY_CLASSES_ROOT\\\\(Wow6432Node\\\\)?CLSID\\\\\\{2F8B9C30-14E6-4D5A-8C7B-E91A06D3F25C\\}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
clone_prefix(two_packages)
set(prefix ${two_packages})

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DDLL=${DLL} -DCAPTURE=${CAPTURE}
                        -DOUTPUT_DIR=${WORK}/msi -DWINE_PREFIX=${prefix}
                        -DWINE_ARCH=${WINE_ARCH} -DWINE=${WINE} -DARCH=${ARCH} -P ${SOURCE_DIR}/installer/BuildMsi.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("BuildMsi.cmake failed: ${out} ${err}")
endif()
windows_path(${WORK}/msi/${package_name} ours)
component_package(${prefix} ${ABOUTPANEL} AboutPanel {6A1D4E3D-85C3-4B7E-9F02-3C8D71A5B640} panel)

function(expect_files what)
  cmake_parse_arguments(ARG "" "" "PRESENT;ABSENT" ${ARGN})
  foreach(file ${ARG_PRESENT})
    if(NOT EXISTS "${prefix}/drive_c/${folder}/${file}")
      fail("${what}: ${file} is not in ${folder}")
    endif()
  endforeach()
  foreach(file ${ARG_ABSENT})
    if(EXISTS "${prefix}/drive_c/${folder}/${file}")
      fail("${what}: ${file} was left in ${folder}")
    endif()
  endforeach()
endfunction()

# HKCR now, without the engine's keys and those that `drop` matches, against an export taken before.
function(expect_hkcr what tag drop)
  export_key(${prefix} HKCR ${WORK}/${tag}-now.reg)
  export_text(${WORK}/${tag}-now.reg "(${engine_keys}${drop})" now)
  export_text(${WORK}/${tag}.reg "(${engine_keys}${drop})" then)
  if(NOT now STREQUAL then)
    fail("${what}: compare ${WORK}/${tag}-now.reg and ${tag}.reg")
  endif()
endfunction()

export_key(${prefix} HKCR ${WORK}/before.reg)
in_prefix(${prefix} COMMAND msiexec /i ${ours} /qn)
export_key(${prefix} HKCR ${WORK}/ours.reg)
in_prefix(${prefix} COMMAND msiexec /i ${panel} /qn)
export_key(${prefix} HKCR ${WORK}/both.reg)
expect_files("both installed" PRESENT ZAVAbout.dll AboutPanel.dll)
# The About box through the component of one package and the library of the other.
windows_path(${HOST} host)
windows_path(${WORK}/report.txt report)
in_prefix(${prefix} ENV ZAV_ABOUTPANEL_REPORT=${report} COMMAND ${host} /about ${installed_dll})
file(READ ${WORK}/report.txt shown)
string(FIND "${shown}" "extension {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}: 1 page(s), AddPages 0x00000000" at)
if(at EQUAL -1)
  fail("the About box of the two installed packages lacks ZAVAbout's page:\n${shown}")
endif()

in_prefix(${prefix} COMMAND msiexec /x ${panel} /qn)
expect_files("AboutPanel.msi removed" PRESENT ZAVAbout.dll ABSENT AboutPanel.dll)
expect_hkcr("HKCR after AboutPanel.msi went differs from ZAVAbout.msi's alone" ours "")
expect_script_client(${prefix} "AboutPanel.msi removed: the script client")

in_prefix(${prefix} COMMAND msiexec /i ${panel} /qn)
in_prefix(${prefix} COMMAND msiexec /x ${ours} /qn)
expect_files("ZAVAbout.msi removed" PRESENT AboutPanel.dll ABSENT ZAVAbout.dll)
# The component's keys as both packages left them (its class naming its file), and ZAVAbout's gone.
expect_hkcr("HKCR after ZAVAbout.msi went differs from before, but for the component's keys" before "|${panel_keys}")
export_text(${WORK}/both.reg "" both_text)
export_key(${prefix} HKCR ${WORK}/panel-alone.reg)
export_text(${WORK}/panel-alone.reg "" panel_text)
string(REGEX MATCHALL "\\[${panel_keys}[^;]*(;[^[;][^;]*)*" panel_then "${both_text}")
string(REGEX MATCHALL "\\[${panel_keys}[^;]*(;[^[;][^;]*)*" panel_now "${panel_text}")
if(panel_then STREQUAL "" OR NOT panel_now STREQUAL panel_then)
  fail("the component's keys after ZAVAbout.msi went:\n${panel_now}\n-- as installed --\n${panel_then}")
endif()
in_prefix(${prefix} COMMAND msiexec /x ${panel} /qn)
if(EXISTS "${prefix}/drive_c/${folder}")
  fail("removing both packages left ${folder}")
endif()
expect_hkcr("HKCR after both packages went differs from before" before "")
message(STATUS "two packages: each removal took its own file and keys and left the other's")
stop_prefixes()
