# The capture fixture's registration (built without the types wixl cannot carry) through a package, installed by Wine's msiexec in a clean
# prefix, gives the entries that regsvr32 writes for the DLL at the same path in another: texts
# with braces, brackets, a tab, quotes and markup, a name in braces, a DWORD, a key with nothing
# in it, and the keys it writes through HKLM's classes and HKCU.
#   -DPREFIXES=<clean prefixes> -DCAPTURE=<exe> -DFIXTURE=<CaptureFixture.dll> -DWORK=<dir>
#   [-DARCH=x86|x64, the build of the DLL]
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ComponentPackage.cmake)
if(ARCH STREQUAL "x64" OR NOT WINE_ARCH STREQUAL "win64")
  set(program_files "Program Files")
else()
  set(program_files "Program Files (x86)")
endif()
get_filename_component(file ${FIXTURE} NAME)
set(installed_dll "C:\\${program_files}\\Varnholt\\Keldrun\\${file}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
clone_prefix(formatted_reference)
clone_prefix(formatted_installed)
component_package(${formatted_reference} ${FIXTURE} CaptureFixture {6A1D4E3C-85C3-4B7E-9F02-3C8D71A5B640} msi)

file(MAKE_DIRECTORY "${formatted_reference}/drive_c/${program_files}/Varnholt/Keldrun")
file(COPY_FILE ${FIXTURE} "${formatted_reference}/drive_c/${program_files}/Varnholt/Keldrun/${file}")
in_prefix(${formatted_reference} COMMAND regsvr32 /s ${installed_dll})
in_prefix(${formatted_installed} COMMAND msiexec /i ${msi} /qn)
foreach(key "HKCR\\ZAVCaptureFixture" "HKCR\\ZAVCaptureFixture.Machine" "HKCU\\Software\\ZAVCaptureFixture")
  string(MD5 name "${key}")
  export_key(${formatted_reference} "${key}" ${WORK}/registered-${name}.reg)
  export_key(${formatted_installed} "${key}" ${WORK}/installed-${name}.reg)
  expect_same_file("${key} after msiexec /i and after regsvr32" ${WORK}/registered-${name}.reg ${WORK}/installed-${name}.reg)
endforeach()
message(STATUS "msiexec /i wrote the fixture's entries as regsvr32 writes them")
stop_prefixes()
