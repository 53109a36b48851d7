# regsvr32 registers ZAVAbout.dll in Wine's real registry: the class, its two ProgIDs and the type
# library hold exactly the registration table, a script client and a C++ client create the class,
# a client without OLEAUT32 calls its type information after COM has unloaded the library, and
# regsvr32 /u leaves HKEY_CLASSES_ROOT as it found it, also after ten rounds; from a folder named
# with a letter of code page 1252, the path is written as it is.
#   -DWINE_RUN=tools/wine-run.sh -DDLL=<windows path> -DCLIENT=<exe> -DSCRIPT=<windows path of .vbs>
#   -DLEAN_CLIENT=<exe> -DOBJDUMP=<objdump> -DWORK=<dir> [-DTYPELIB_PLATFORM=win32|win64]
cmake_policy(SET CMP0007 NEW)
set(class_key "HKEY_CLASSES_ROOT\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")
set(typelib_key "HKEY_CLASSES_ROOT\\TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}")
set(clsid "{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")
set(libid "{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}")
if(NOT TYPELIB_PLATFORM)
  set(TYPELIB_PLATFORM win32)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/RegistrationSupport.cmake)

# The lines of `key` as `reg export` writes them, header and blank lines left out. iconv reads the
# UTF-16 file, since file(STRINGS) cuts its lines at every letter beyond ASCII.
function(export_key key name result)
  wine_run(reg export "${key}" ${WORK}/${name}.reg /y)
  execute_process(COMMAND iconv -f UTF-16LE -t UTF-8 ${WORK}/${name}.reg RESULT_VARIABLE rc OUTPUT_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "iconv cannot read ${WORK}/${name}.reg (${rc})")
  endif()
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines EXCLUDE REGEX "(Windows Registry Editor Version|^$)")
  string(JOIN "\n" text ${lines})
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(expect_text what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what} after regsvr32:\n${actual}\n-- expected --\n${expected}")
  endif()
endfunction()

function(expect_unchanged what)
  wine_run(reg export HKCR ${WORK}/after.reg /y)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/before.reg ${WORK}/after.reg RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "HKCR differs ${what}: compare ${WORK}/before.reg and after.reg")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REGEX REPLACE "\\\\[^\\\\]*$" "\\\\" dll_directory "${DLL}")
string(REPLACE "\\" "\\\\" dll_in_reg "${DLL}")
string(REPLACE "\\" "\\\\" directory_in_reg "${dll_directory}")

# The script host registers its own type library on its first run: that happens here, before the
# registry is taken as it was, and the class cannot be created yet (the script's exit code 2).
execute_process(COMMAND ${WINE_RUN} cscript //nologo ${SCRIPT} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "before registration the script client answered ${rc}: ${out}")
endif()
wine_run(reg export HKCR ${WORK}/before.reg /y)
wine_run(regsvr32 /s ${DLL})

export_key("${class_key}" class class_text)
expected_class_key("${dll_in_reg}" expected)
expect_text("the class key" "${class_text}" "${expected}")

export_key("HKCR\\ZAVAbout.ZAVExtension.1" progid progid_text)
string(JOIN "\n" expected
  "[HKEY_CLASSES_ROOT\\ZAVAbout.ZAVExtension.1]" "@=\"ZAVExtension Class\""
  "[HKEY_CLASSES_ROOT\\ZAVAbout.ZAVExtension.1\\CLSID]" "@=\"${clsid}\"")
expect_text("the ProgID" "${progid_text}" "${expected}")

export_key("HKCR\\ZAVAbout.ZAVExtension" independent independent_text)
string(JOIN "\n" expected
  "[HKEY_CLASSES_ROOT\\ZAVAbout.ZAVExtension]" "@=\"ZAVExtension Class\""
  "[HKEY_CLASSES_ROOT\\ZAVAbout.ZAVExtension\\CLSID]" "@=\"${clsid}\""
  "[HKEY_CLASSES_ROOT\\ZAVAbout.ZAVExtension\\CurVer]" "@=\"ZAVAbout.ZAVExtension.1\"")
expect_text("the version-independent ProgID" "${independent_text}" "${expected}")

# FLAGS holds the library's flags; Wine adds LIBFLAG_FHASDISKIMAGE (8) to the library's own 0.
export_key("${typelib_key}" typelib typelib_text)
string(REGEX REPLACE "(FLAGS\\]\n@=\")8\"" "\\10\"" typelib_text "${typelib_text}")
string(JOIN "\n" expected
  "[${typelib_key}]"
  "[${typelib_key}\\1.0]" "@=\"ZAVAbout 1.0 Type Library\""
  "[${typelib_key}\\1.0\\0]"
  "[${typelib_key}\\1.0\\0\\${TYPELIB_PLATFORM}]" "@=\"${dll_in_reg}\""
  "[${typelib_key}\\1.0\\FLAGS]" "@=\"0\""
  "[${typelib_key}\\1.0\\HELPDIR]" "@=\"${directory_in_reg}\"")
expect_text("the type library" "${typelib_text}" "${expected}")

wine_run(cscript //nologo ${SCRIPT})
if(NOT wine_output MATCHES "^IZAVExtension")
  message(FATAL_ERROR "the script client printed: ${wine_output}")
endif()
message(STATUS "script client: ${wine_output}")
wine_run(${CLIENT} ${DLL})
message(STATUS "C++ client: ${wine_output}")

# The lean client proves something only while it imports nothing that would load OLEAUT32.
execute_process(COMMAND ${OBJDUMP} -p ${LEAN_CLIENT} OUTPUT_VARIABLE lean_tables RESULT_VARIABLE rc)
string(TOUPPER "${lean_tables}" lean_tables)
string(REGEX MATCHALL "DLL NAME: [^\n]+" lean_imports "${lean_tables}")
if(NOT rc EQUAL 0 OR lean_imports MATCHES "OLEAUT32" OR NOT lean_imports MATCHES "OLE32")
  message(FATAL_ERROR "the lean client's imports are not ole32 without OLEAUT32: ${lean_imports}")
endif()
wine_run(${LEAN_CLIENT})
message(STATUS "lean client (${lean_imports}): ${wine_output}")

wine_run(regsvr32 /s /u ${DLL})
expect_unchanged("after regsvr32 /u")
foreach(round RANGE 1 10)
  wine_run(regsvr32 /s ${DLL})
  wine_run(regsvr32 /s /u ${DLL})
endforeach()
expect_unchanged("after ten more rounds of regsvr32 and regsvr32 /u")

# From a folder whose name holds a letter of code page 1252: the path goes into InprocServer32 and
# the type library's entries exactly as the folder is named (in the OEM code page beside 1252,
# u-umlaut would be 0x81). The test runs in a UTF-8 locale, in which Wine gives the Unix folder
# "Müller" the same name and keeps the ANSI code page 1252.
string(REGEX REPLACE "^Z:" "" dll_file "${DLL}")
string(REPLACE "\\" "/" dll_file "${dll_file}")
set(western_directory "${WORK}/Müller/Keldrun")
file(MAKE_DIRECTORY "${western_directory}")
file(COPY "${dll_file}" DESTINATION "${western_directory}")
string(REPLACE "/" "\\" western_dll "Z:${western_directory}/ZAVAbout.dll")
string(REPLACE "\\" "\\\\" western_dll_in_reg "${western_dll}")
string(REPLACE "/" "\\\\" western_directory_in_reg "Z:${western_directory}/")
wine_run(regsvr32 /s "${western_dll}")
export_key("${class_key}\\InprocServer32" western_server western_server_text)
string(JOIN "\n" expected
  "[${class_key}\\InprocServer32]" "@=\"${western_dll_in_reg}\"" "\"ThreadingModel\"=\"Apartment\"")
expect_text("InprocServer32 from a folder named with a letter of code page 1252" "${western_server_text}" "${expected}")
export_key("${typelib_key}\\1.0" western_typelib western_typelib_text)
string(REGEX REPLACE "(FLAGS\\]\n@=\")8\"" "\\10\"" western_typelib_text "${western_typelib_text}")
string(JOIN "\n" expected
  "[${typelib_key}\\1.0]" "@=\"ZAVAbout 1.0 Type Library\""
  "[${typelib_key}\\1.0\\0]"
  "[${typelib_key}\\1.0\\0\\${TYPELIB_PLATFORM}]" "@=\"${western_dll_in_reg}\""
  "[${typelib_key}\\1.0\\FLAGS]" "@=\"0\""
  "[${typelib_key}\\1.0\\HELPDIR]" "@=\"${western_directory_in_reg}\"")
expect_text("the type library from a folder named with a letter of code page 1252" "${western_typelib_text}" "${expected}")
wine_run(regsvr32 /s /u "${western_dll}")
expect_unchanged("after regsvr32 /u from the folder named with a letter of code page 1252")
message(STATUS "regsvr32 wrote the registration table, both clients created the class, /u undid it all")
