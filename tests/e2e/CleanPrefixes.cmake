# Clean Wine prefixes for tests that compare whole registry exports: each a copy of one fresh
# prefix made once per test run (MakeCleanPrefix.cmake), with a wineserver of its own that
# fail() and stop_prefixes() end.
#   PREFIXES = the folder of the template and the copies
#   WINE_ARCH, WINE = the Windows of the prefixes (win32 or win64) and the loader of the test's
#                     bitness (wine, or the 64-bit loader in a 64-bit Windows)
if(NOT WINE_ARCH)
  set(WINE_ARCH win32)
endif()
if(NOT WINE)
  set(WINE wine)
endif()
set(ZAV_STARTED_PREFIXES "")

function(stop_prefixes)
  foreach(prefix ${ZAV_STARTED_PREFIXES})
    execute_process(COMMAND sh -c "WINEPREFIX='${prefix}' wineserver -k </dev/null >/dev/null 2>&1")
  endforeach()
endfunction()

function(fail)
  stop_prefixes()
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

# A copy of the template in ${PREFIXES}/<name>: drive_c by hard links (programs only add files
# there), the registry files as copies of their own.
macro(clone_prefix name)
  set(${name} ${PREFIXES}/${name})
  # A server left by a run that stopped half-way would outlive its deleted prefix.
  if(EXISTS ${${name}})
    execute_process(COMMAND sh -c "WINEPREFIX='${${name}}' wineserver -k </dev/null >/dev/null 2>&1")
  endif()
  file(REMOVE_RECURSE ${${name}})
  execute_process(COMMAND cp -al ${PREFIXES}/template ${${name}} RESULT_VARIABLE clone_rc)
  if(NOT clone_rc EQUAL 0)
    fail("cannot copy the clean prefix to ${${name}}")
  endif()
  foreach(hive system.reg user.reg userdef.reg)
    file(REMOVE ${${name}}/${hive})
    file(COPY_FILE ${PREFIXES}/template/${hive} ${${name}}/${hive})
  endforeach()
  list(APPEND ZAV_STARTED_PREFIXES ${${name}})
  # The first program of a server starts the prefix's services, which keep its output open for as
  # long as they run: let that be a program whose output goes nowhere.
  execute_process(COMMAND sh -c "export WINEPREFIX='${${name}}' WINEARCH=${WINE_ARCH} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
                                 && wineserver -p && ${WINE} reg query 'HKCU\\Software\\Wine\\Drivers'"
                  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
endmacro()

# Runs a program in a prefix: `in_prefix(prefix [EXPECT code] [ENV var=value...] COMMAND args...)`;
# its output is left in `wine_output`, its exit code in `wine_rc`.
function(in_prefix prefix)
  cmake_parse_arguments(ARG "" "EXPECT;OUTPUT_FILE" "ENV;COMMAND" ${ARGN})
  if(NOT DEFINED ARG_EXPECT)
    set(ARG_EXPECT 0)
  endif()
  set(output_file)
  if(ARG_OUTPUT_FILE)
    set(output_file OUTPUT_FILE ${ARG_OUTPUT_FILE})
  endif()
  execute_process(COMMAND env WINEPREFIX=${prefix} WINEARCH=${WINE_ARCH} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                          ${ARG_ENV} ${WINE} ${ARG_COMMAND}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err ${output_file})
  if(NOT ARG_EXPECT STREQUAL "any" AND NOT rc EQUAL ARG_EXPECT)
    fail("${ARG_COMMAND} in ${prefix} exited with ${rc}, not ${ARG_EXPECT}: ${out} ${err}")
  endif()
  # A program that succeeds writes its output: an empty file here would only fail later, in a
  # reg import that answers 1 and says nothing.
  if(ARG_OUTPUT_FILE AND rc EQUAL 0)
    file(SIZE ${ARG_OUTPUT_FILE} output_size)
    if(output_size EQUAL 0)
      fail("${ARG_COMMAND} in ${prefix} exited with 0 but wrote nothing to ${ARG_OUTPUT_FILE}: ${err}")
    endif()
  endif()
  set(wine_output "${out}" PARENT_SCOPE)
  set(wine_error "${err}" PARENT_SCOPE)
  set(wine_rc "${rc}" PARENT_SCOPE)
endfunction()

# Wine's `reg export` has exited with 1 and no word now and then on a busy machine (an export of
# HKLM\System while other prefixes ran their tests); it did not happen on an idle one, nor with
# three scripts adding and deleting keys beneath HKLM\System during fifteen exports. An export
# that fails so is taken again, and said so; one that fails three times is a failure.
function(export_key prefix key file)
  foreach(attempt 1 2 3)
    in_prefix(${prefix} EXPECT any COMMAND reg export "${key}" ${file} /y)
    if(wine_rc EQUAL 0)
      return()
    endif()
    message(STATUS "reg export ${key} in ${prefix} exited with ${wine_rc}; taken again")
    execute_process(COMMAND sleep 1)
  endforeach()
  fail("reg export ${key} in ${prefix} exited with ${wine_rc} three times: ${wine_output} ${wine_error}")
endfunction()

# The lines of an exported file (blank lines and CR left out, as CMake's list) without the blocks
# of the keys whose path matches `drop` at its start: a regular expression of the text after the
# opening bracket, "" to keep all. One pass over the whole text, since a loop over the lines of a
# whole root takes tens of seconds.
function(export_text file drop result)
  file(STRINGS ${file} lines ENCODING UTF-16LE)
  string(REPLACE "\r" "" text "${lines}")
  string(REGEX REPLACE ";;+" ";" text "${text}")
  if(NOT drop STREQUAL "")
    string(REGEX REPLACE "(^|;)\\[${drop}[^;]*(;[^[;][^;]*)*" "" text "${text}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(expect_same_file what a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    fail("${what}: ${a} and ${b} differ")
  endif()
endfunction()

# In a 64-bit Windows, Wine's 64-bit oleaut32 records the type library's interface in the 32-bit
# view too (HKCR\Wow6432Node\Interface as the 64-bit registry editor shows it). That copy is
# oleaut32's, not part of the DLL's registration: a capture, which describes the DLL's own view,
# leaves it out, and an install from the capture does not write it.
set(ZAV_OTHER_VIEW_INTERFACE "HKEY_CLASSES_ROOT\\\\Wow6432Node\\\\Interface\\\\\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640\\}")

# Two exports of a registration hold the same, but for oleaut32's copy of the interface in the
# other view.
function(expect_same_registration what a b)
  export_text(${a} "${ZAV_OTHER_VIEW_INTERFACE}" a_text)
  export_text(${b} "${ZAV_OTHER_VIEW_INTERFACE}" b_text)
  if(NOT a_text STREQUAL b_text)
    fail("${what}: ${a} and ${b} differ")
  endif()
endfunction()

# The script client (${SCRIPT}) creates the class in `prefix` and names its interface, or the test
# fails with `what` (who printed what); its output is left in `wine_output`.
function(expect_script_client prefix what)
  in_prefix(${prefix} COMMAND cscript //nologo ${SCRIPT})
  if(NOT wine_output MATCHES "^IZAVExtension")
    fail("${what} printed: ${wine_output}")
  endif()
  set(wine_output "${wine_output}" PARENT_SCOPE)
endfunction()

# The Windows form of a path of this machine (Wine's drive Z: is /).
function(windows_path path result)
  string(REPLACE "/" "\\" path "${path}")
  set(${result} "Z:${path}" PARENT_SCOPE)
endfunction()

# The package of the build ${ARCH} (x86 or x64) in the prefixes' Windows: package_name, the
# package's Program Files folder (ProgramFilesFolder of the x86 package is "Program Files (x86)" in
# a 64-bit Windows; the x64 package's ProgramFiles64Folder is "Program Files") and parts, the
# folder beneath BuildMsi.cmake's OUTPUT_DIR that holds the package's DLL and fragment ("" or x64/).
macro(package_layout)
  set(package_name ZAVAbout.msi)
  set(program_files "Program Files")
  set(parts "")
  if(ARCH STREQUAL "x64")
    set(package_name ZAVAbout-x64.msi)
    set(parts x64/)
  elseif(WINE_ARCH STREQUAL "win64")
    set(program_files "Program Files (x86)")
  endif()
endmacro()
