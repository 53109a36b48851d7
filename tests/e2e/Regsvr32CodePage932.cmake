# regsvr32 in code page 932 (LC_ALL=ja_JP.UTF-8) registers a copy of ZAVAbout.dll in a folder with
# a double-byte name, over an older class key that holds a subkey named by 130 katakana (260
# bytes in code page 932), a subkey "Obsolete" and a value "Stale": the class key then holds
# exactly the registration's entries, with that folder in InprocServer32, and regsvr32 /u leaves
# HKEY_CLASSES_ROOT as it was before the older class key was made.
#   -DWINE_RUN=tools/wine-run.sh -DDLL=<ZAVAbout.dll, Unix path> -DWORK=<dir>
cmake_policy(SET CMP0007 NEW)
set(class_key "HKEY_CLASSES_ROOT\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")
set(libid "{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}")

# Wine maps the folder's Unix name through the locale, which must exist (tools/setup.sh makes it).
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales)
if(NOT locales MATCHES "ja_JP\\.(utf8|UTF-8)")
  message(FATAL_ERROR "the locale ja_JP.UTF-8 is not generated: run tools/setup.sh")
endif()
set(ENV{LC_ALL} ja_JP.UTF-8)

include(${CMAKE_CURRENT_LIST_DIR}/RegistrationSupport.cmake)

file(REMOVE_RECURSE ${WORK})
set(folder "${WORK}/キールン")
file(MAKE_DIRECTORY ${folder})
file(COPY ${DLL} DESTINATION ${folder})
string(REPLACE "/" "\\" dll "Z:${folder}/ZAVAbout.dll")
string(REPLACE "\\" "\\\\" dll_in_reg "${dll}")

# What an earlier run that failed halfway may have left goes first.
foreach(key "${class_key}" "HKCR\\ZAVAbout.ZAVExtension.1" "HKCR\\ZAVAbout.ZAVExtension" "HKCR\\TypeLib\\${libid}"
            "HKCR\\Interface\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}")
  execute_process(COMMAND ${WINE_RUN} reg delete "${key}" /f OUTPUT_QUIET ERROR_QUIET)
endforeach()
wine_run(reg export HKCR ${WORK}/before.reg /y)
string(REPEAT "ア" 130 long_name)
wine_run(reg add "${class_key}" /v Stale /d x /f)
wine_run(reg add "${class_key}\\Obsolete" /f)
wine_run(reg add "${class_key}\\${long_name}" /v Old /d x /f)

wine_run(regsvr32 /s ${dll})
wine_run(reg export "${class_key}" ${WORK}/class.reg /y)
# file(STRINGS) garbles UTF-16 beyond ASCII: iconv makes the file UTF-8 first.
execute_process(COMMAND iconv -f UTF-16LE -t UTF-8 ${WORK}/class.reg OUTPUT_FILE ${WORK}/class.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "iconv could not read ${WORK}/class.reg")
endif()
file(STRINGS ${WORK}/class.txt lines ENCODING UTF-8)
list(FILTER lines EXCLUDE REGEX "^(Windows Registry Editor|$)")
string(JOIN "\n" class_text ${lines})
expected_class_key("${dll_in_reg}" expected)
if(NOT class_text STREQUAL expected)
  message(FATAL_ERROR "the class key after regsvr32:\n${class_text}\n-- expected --\n${expected}")
endif()

wine_run(regsvr32 /s /u ${dll})
wine_run(reg export HKCR ${WORK}/after.reg /y)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/before.reg ${WORK}/after.reg RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "HKCR differs after regsvr32 /u: compare ${WORK}/before.reg and after.reg")
endif()
message(STATUS "regsvr32 in code page 932 replaced the older class key by the registration's entries, /u removed it whole")
