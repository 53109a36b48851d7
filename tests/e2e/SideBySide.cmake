# Both builds registered side by side in a 64-bit Windows, each from its own folder: a 64-bit
# script client gets the class of the x64 DLL, a 32-bit one that of the x86 DLL, each with its
# type information; the type library's win32 and win64 paths stand beside each other. Unregistering
# one build leaves the other working and its entries byte-identical (the keys both views share,
# ProgIDs and TypeLib, included); unregistering both leaves HKEY_CLASSES_ROOT of both views as it was.
#   -DSOURCE_DIR=<checkout> -DTREE=<test tree with a 64-bit prefix> -DDLL64=<windows path of the x64 DLL>
#   -DDLL32=<windows path of the x86 DLL> -DSCRIPT=<windows path of .vbs> -DWORK=<dir>
cmake_policy(SET CMP0007 NEW)
set(class_key "HKCR\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")
set(interface_key "HKCR\\Interface\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}")
set(typelib_key "HKCR\\TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}")
set(loader32 wine)
set(loader64 /usr/lib/wine/wine64)

# run(bits expected-exit-code program args...): a program of that bitness in the tree's prefix.
function(run bits expected)
  execute_process(COMMAND bash -c ". '${SOURCE_DIR}/tools/wine-env.sh' '${TREE}' && exec \"$0\" \"$@\""
                          ${loader${bits}} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "${ARGN} (${bits}-bit) exited with ${rc}, not ${expected}: ${out} ${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# export(bits key file): `reg export` of that bitness, which sees its own view; a missing key
# gives an empty file.
function(export bits key file)
  file(REMOVE ${file})
  execute_process(COMMAND bash -c ". '${SOURCE_DIR}/tools/wine-env.sh' '${TREE}' && exec \"$0\" \"$@\""
                          ${loader${bits}} reg.exe export "${key}" ${file} /y
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${file})
    file(WRITE ${file} "")
  endif()
endfunction()

function(expect_client bits)
  run(${bits} 0 cscript.exe //nologo ${SCRIPT})
  if(NOT output MATCHES "^IZAVExtension")
    message(FATAL_ERROR "the ${bits}-bit script client printed: ${output}")
  endif()
endfunction()

function(expect_same what a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${what}: ${a} and ${b} differ")
  endif()
endfunction()

# The entries of one build as its own view shows them; the type library's path of the other
# platform is the other build's and is left out.
function(export_build bits tag)
  foreach(key "${class_key}" "${interface_key}" "HKCR\\ZAVAbout.ZAVExtension" "HKCR\\ZAVAbout.ZAVExtension.1")
    string(REGEX REPLACE "^.*\\\\" "" name "${key}")
    export(${bits} "${key}" ${WORK}/${tag}-${name}.reg)
  endforeach()
  if(bits EQUAL 32)
    set(platform win32)
  else()
    set(platform win64)
  endif()
  export(${bits} "${typelib_key}\\1.0\\0\\${platform}" ${WORK}/${tag}-typelib-path.reg)
  export(${bits} "${typelib_key}\\1.0\\HELPDIR" ${WORK}/${tag}-typelib-helpdir.reg)
endfunction()

function(expect_build_unchanged bits before after)
  foreach(name "{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}" "{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}"
               ZAVAbout.ZAVExtension ZAVAbout.ZAVExtension.1 typelib-path typelib-helpdir)
    expect_same("the ${bits}-bit build's ${name}" ${WORK}/${before}-${name}.reg ${WORK}/${after}-${name}.reg)
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# Each script host registers its own type library on its first run: that happens here, before
# HKEY_CLASSES_ROOT is taken as it was (the class cannot be created yet: exit code 2).
run(32 2 cscript.exe //nologo ${SCRIPT})
run(64 2 cscript.exe //nologo ${SCRIPT})
export(32 HKCR ${WORK}/before-32.reg)
export(64 HKCR ${WORK}/before-64.reg)

run(32 0 regsvr32.exe /s ${DLL32})
run(64 0 regsvr32.exe /s ${DLL64})
string(REPLACE "\\" "\\\\" dll32 "${DLL32}")
string(REPLACE "\\" "\\\\" dll64 "${DLL64}")
foreach(bits 32 64)
  run(${bits} 0 reg.exe query "${class_key}\\InprocServer32" /ve)
  if(NOT output MATCHES "${dll${bits}}")
    message(FATAL_ERROR "the ${bits}-bit view's class names another DLL: ${output}")
  endif()
  expect_client(${bits})
endforeach()
foreach(platform_bits win32|32 win64|64)
  string(REPLACE "|" ";" pair "${platform_bits}")
  list(GET pair 0 platform)
  list(GET pair 1 bits)
  run(64 0 reg.exe query "${typelib_key}\\1.0\\0\\${platform}" /ve)
  if(NOT output MATCHES "${dll${bits}}")
    message(FATAL_ERROR "the type library's ${platform} path does not name the ${bits}-bit DLL: ${output}")
  endif()
endforeach()

# The x64 build goes: the x86 build keeps all it had.
export_build(32 both)
run(64 0 regsvr32.exe /s /u ${DLL64})
export_build(32 x86-alone)
expect_build_unchanged(32 both x86-alone)
expect_client(32)
run(64 2 cscript.exe //nologo ${SCRIPT})

# Back beside it, and then the x86 build goes: the x64 build keeps all it had.
run(64 0 regsvr32.exe /s ${DLL64})
export_build(64 both-again)
run(64 0 regsvr32.exe /s /u ${DLL32})
export_build(64 x64-alone)
expect_build_unchanged(64 both-again x64-alone)
expect_client(64)
run(32 2 cscript.exe //nologo ${SCRIPT})

# The last one takes the shared keys with it.
run(64 0 regsvr32.exe /s /u ${DLL64})
foreach(bits 32 64)
  export(${bits} HKCR ${WORK}/after-${bits}.reg)
  expect_same("HKCR of the ${bits}-bit view after both builds were unregistered" ${WORK}/before-${bits}.reg
              ${WORK}/after-${bits}.reg)
endforeach()
message(STATUS "both builds side by side: each client got its own DLL, each unregistration left the other whole")
