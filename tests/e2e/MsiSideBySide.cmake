# ZAVAbout.msi and ZAVAbout-x64.msi installed side by side by Wine's msiexec in a clean 64-bit
# Windows: each script client finds its own build's DLL in its own Program Files folder; removing
# the x64 package leaves the x86 one's entries byte-identical and its client working, since the
# keys both registry views share are a component of both packages; removing both leaves HKCR of
# both views as before, but for the installer engine's own containers.
#   -DPREFIXES=<clean prefixes> -DSOURCE_DIR=<checkout> -DDLL64=<x64 ZAVAbout.dll> -DCAPTURE64=<x64 capture>
#   -DDLL32=<x86 ZAVAbout.dll> -DCAPTURE32=<x86 capture> -DSCRIPT=<windows path of .vbs> -DWORK=<dir>
#   -DWINE_ARCH=win64 -DWINE=<the 64-bit loader>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
set(class_key "HKCR\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")
set(loader64 ${WINE})
set(loader32 wine)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
clone_prefix(side_by_side_reference)
clone_prefix(side_by_side_installed)

# The two packages, each from a capture of its own bitness in the reference prefix.
foreach(build "x64|64|${DLL64}|${CAPTURE64}" "x86|32|${DLL32}|${CAPTURE32}")
  string(REPLACE "|" ";" fields "${build}")
  list(GET fields 0 arch)
  list(GET fields 1 bits)
  list(GET fields 2 dll)
  list(GET fields 3 capture)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DDLL=${dll} -DCAPTURE=${capture}
                          -DOUTPUT_DIR=${WORK}/msi -DWINE_PREFIX=${side_by_side_reference} -DWINE_ARCH=${WINE_ARCH}
                          -DWINE=${loader${bits}} -DARCH=${arch} -P ${SOURCE_DIR}/installer/BuildMsi.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("BuildMsi.cmake for ${arch} failed: ${out} ${err}")
  endif()
endforeach()
windows_path(${WORK}/msi/ZAVAbout.msi msi32)
windows_path(${WORK}/msi/ZAVAbout-x64.msi msi64)

# run(bits args...): a program of that bitness in the installed prefix.
function(run bits)
  set(WINE ${loader${bits}})
  in_prefix(${side_by_side_installed} ${ARGN})
  set(wine_output "${wine_output}" PARENT_SCOPE)
endfunction()

function(expect_client bits)
  set(WINE ${loader${bits}})
  expect_script_client(${side_by_side_installed} "the ${bits}-bit script client")
endfunction()

# The x86 build's entries as a 32-bit program sees them.
function(export_x86 tag)
  foreach(key "${class_key}" "HKCR\\Interface\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}" "HKCR\\ZAVAbout.ZAVExtension"
              "HKCR\\ZAVAbout.ZAVExtension.1" "HKCR\\TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\\1.0\\0\\win32")
    string(MD5 name "${key}")
    run(32 COMMAND reg export "${key}" ${WORK}/${tag}-${name}.reg /y)
  endforeach()
endfunction()

# Each script host registers its own type library on its first run: before HKCR is taken.
run(32 EXPECT 2 COMMAND cscript //nologo ${SCRIPT})
run(64 EXPECT 2 COMMAND cscript //nologo ${SCRIPT})
foreach(bits 32 64)
  run(${bits} COMMAND reg export HKCR ${WORK}/before-${bits}.reg /y)
endforeach()

run(64 COMMAND msiexec /i ${msi32} /qn)
run(64 COMMAND msiexec /i ${msi64} /qn)
foreach(folder "32|Program Files (x86)" "64|Program Files")
  string(REPLACE "|" ";" fields "${folder}")
  list(GET fields 0 bits)
  list(GET fields 1 name)
  run(${bits} COMMAND reg query "${class_key}\\InprocServer32" /ve)
  string(FIND "${wine_output}" "C:\\${name}\\Varnholt\\Keldrun\\ZAVAbout.dll" at)
  if(at EQUAL -1)
    fail("the ${bits}-bit view's class does not name the DLL in ${name}: ${wine_output}")
  endif()
  expect_client(${bits})
endforeach()

export_x86(both)
run(64 COMMAND msiexec /x ${msi64} /qn)
export_x86(x86-alone)
file(GLOB kept ${WORK}/both-*.reg)
foreach(file ${kept})
  string(REPLACE "/both-" "/x86-alone-" alone "${file}")
  expect_same_file("an entry of the x86 package after the x64 package went" ${file} ${alone})
endforeach()
expect_client(32)
run(64 EXPECT 2 COMMAND cscript //nologo ${SCRIPT})

run(64 COMMAND msiexec /x ${msi32} /qn)
# Wine's msiexec writes the HKCR entries of a 32-bit component beneath Wow6432Node, where Windows
# keeps one ProgID key for both views; so the last removal of the shared component, made by the
# x86 package, looks for the ProgIDs the x64 package wrote in the other place and leaves them.
# Windows removes them with it; under Wine that one comparison leaves the ProgID keys out.
set(engine_keys "HKEY_CLASSES_ROOT\\\\Installer[]\\\\]")
set(progids "HKEY_CLASSES_ROOT\\\\ZAVAbout\\.ZAVExtension")
foreach(bits 32 64)
  run(${bits} COMMAND reg export HKCR ${WORK}/after-${bits}.reg /y)
  export_text(${WORK}/after-${bits}.reg "(${engine_keys}|${progids})" after_text)
  export_text(${WORK}/before-${bits}.reg "(${engine_keys}|${progids})" before_text)
  if(NOT after_text STREQUAL before_text)
    fail("HKCR of the ${bits}-bit view after both packages went differs: compare ${WORK}/before-${bits}.reg and after-${bits}.reg")
  endif()
endforeach()
message(STATUS "both packages side by side: each client found its own DLL, removing one left the other whole")
stop_prefixes()
