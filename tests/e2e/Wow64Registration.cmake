# The x86 DLL in a 64-bit Windows, registered as a user does it there: regsvr32 typed at a 64-bit
# prompt is the 64-bit one in system32, which hands a 32-bit DLL to its 32-bit twin in syswow64.
# The class lands in the 32-bit registry view and not in the 64-bit one; the ProgIDs and the
# type library, which both views share, are seen from both; regsvr32 /u takes it all away again.
#   -DSOURCE_DIR=<checkout> -DTREE=<test tree with a 64-bit prefix> -DDLL=<windows path of the x86 DLL>
cmake_policy(SET CMP0007 NEW)
set(class_key "HKCR\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}\\InprocServer32")
set(typelib_key "HKCR\\TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\\1.0\\0\\win32")

# Runs a program of the 64-bit Windows (its own system32) in the tree's prefix, or with
# LOADER=wine one of the 32-bit Windows inside it (system32 is syswow64 for it).
function(run expected)
  cmake_parse_arguments(ARG "" "LOADER" "" ${ARGN})
  if(NOT ARG_LOADER)
    set(ARG_LOADER /usr/lib/wine/wine64)
  endif()
  execute_process(COMMAND bash -c ". '${SOURCE_DIR}/tools/wine-env.sh' '${TREE}' && exec \"$0\" \"$@\""
                          ${ARG_LOADER} ${ARG_UNPARSED_ARGUMENTS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "${ARG_UNPARSED_ARGUMENTS} (${ARG_LOADER}) exited with ${rc}, not ${expected}: ${out} ${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# `reg query key [options]` answers with `expected` among its lines, or (expected "missing") fails.
function(expect_query expected key)
  if(expected STREQUAL "missing")
    run(1 reg.exe query "${key}" ${ARGN})
  else()
    run(0 reg.exe query "${key}" ${ARGN})
    if(NOT output MATCHES "${expected}")
      message(FATAL_ERROR "reg query ${key} ${ARGN} lacks ${expected}: ${output}")
    endif()
  endif()
endfunction()

string(REPLACE "\\" "\\\\" dll_pattern "${DLL}")
run(0 C:\\windows\\system32\\regsvr32.exe /s ${DLL})
# The class: in the 32-bit view, not in the 64-bit one.
expect_query("${dll_pattern}" "${class_key}" /reg:32)
expect_query(missing "${class_key}" /reg:64)
# The shared keys, seen alike by a 32-bit program and a 64-bit one. (Wine's 64-bit reg with
# /reg:32 looks for them under Wow6432Node, where a shared key is not, so each view is read by a
# program of its own bitness.)
foreach(loader wine /usr/lib/wine/wine64)
  expect_query("ZAVAbout.ZAVExtension.1" "HKCR\\ZAVAbout.ZAVExtension\\CurVer" LOADER ${loader})
  expect_query("${dll_pattern}" "${typelib_key}" LOADER ${loader})
endforeach()
run(0 C:\\windows\\system32\\regsvr32.exe /s /u ${DLL})
foreach(loader wine /usr/lib/wine/wine64)
  foreach(key "${class_key}" "HKCR\\ZAVAbout.ZAVExtension" "HKCR\\TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}")
    expect_query(missing "${key}" LOADER ${loader})
  endforeach()
endforeach()
message(STATUS "the 64-bit regsvr32 registered the x86 DLL in the 32-bit view and took it away again")
