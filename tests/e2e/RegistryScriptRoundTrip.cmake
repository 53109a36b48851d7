# The library's registry script applied to Wine's real registry and removed again: HKCR exported
# before and after is the same file, and in between the class's entries are there.
#   -DWINE_RUN=tools/wine-run.sh -DTOOL=RunLibraryScript.exe -DDLL=<windows path> -DWORK=<dir>
include(${CMAKE_CURRENT_LIST_DIR}/RegistrationSupport.cmake)

file(MAKE_DIRECTORY ${WORK})
wine_run(reg export HKCR ${WORK}/before.reg /y)
wine_run(${TOOL} register ${DLL})
wine_run(reg export "HKCR\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}" ${WORK}/class.reg /y)
file(STRINGS ${WORK}/class.reg class ENCODING UTF-16LE)
string(JOIN "\n" class ${class})
foreach(expected "InprocServer32]" "\"ThreadingModel\"=\"Apartment\"" "Programmable]"
                 "@=\"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\"" "@=\"ZAVAbout.ZAVExtension.1\"")
  string(FIND "${class}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "registered class key lacks ${expected}:\n${class}")
  endif()
endforeach()
wine_run(${TOOL} unregister ${DLL})
wine_run(reg export HKCR ${WORK}/after.reg /y)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/before.reg ${WORK}/after.reg RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "HKCR differs after register and unregister: compare ${WORK}/before.reg and after.reg")
endif()
file(STRINGS ${WORK}/after.reg after ENCODING UTF-16LE REGEX "^\\[HKEY_CLASSES_ROOT\\\\CLSID\\]$")
if(NOT after)
  message(FATAL_ERROR "HKCR\\CLSID is gone")
endif()
message(STATUS "HKCR is unchanged after register and unregister; CLSID is still there")
