# Two builds of one version of the package (two commits), installed one after the other by Wine's
# msiexec in a clean prefix: the second replaces the first, so that the installer's database holds
# one product, the second's, with the DLL in its folder and its entries working; its removal
# leaves no product behind.
#   -DPREFIXES=<clean prefixes> -DSOURCE_DIR=<checkout> -DCAPTURE=<exe> -DDLL=<ZAVAbout.dll>
#   -DSCRIPT=<windows path of .vbs> -DWORK=<dir> [-DARCH=x86|x64, the build of the DLL]
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
package_layout()
set(installed_dll "${program_files}/Varnholt/Keldrun/ZAVAbout.dll")
set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
clone_prefix(upgrade)

# Two builds of the same version: the same DLL and sources, named for two commits.
foreach(build first second)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DDLL=${DLL} -DCAPTURE=${CAPTURE}
                          -DOUTPUT_DIR=${WORK}/${build} -DWINE_PREFIX=${upgrade} -DWINE_ARCH=${WINE_ARCH}
                          -DWINE=${WINE} -DARCH=${ARCH} -DCOMMIT=${build}-build-of-one-version
                          -P ${SOURCE_DIR}/installer/BuildMsi.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("BuildMsi.cmake for the ${build} build failed: ${out} ${err}")
  endif()
  if(NOT out MATCHES "ProductCode ({[0-9A-F-]+})")
    fail("BuildMsi.cmake named no ProductCode: ${out}")
  endif()
  set(${build}_product ${CMAKE_MATCH_1})
  windows_path(${WORK}/${build}/${package_name} ${build}_msi)
endforeach()
if(first_product STREQUAL second_product)
  fail("two builds of one version from two commits have one ProductCode ${first_product}")
endif()

# products(tag result): the ProductCodes of the Keldrun About-box library in the installer's
# database, as its Uninstall entries list them.
function(products tag result)
  in_prefix(${upgrade} EXPECT any COMMAND reg export ${uninstall_key} ${WORK}/${tag}-uninstall.reg /y)
  set(found)
  if(EXISTS ${WORK}/${tag}-uninstall.reg)
    export_text(${WORK}/${tag}-uninstall.reg "" lines)
    set(key)
    foreach(line ${lines})
      if(line MATCHES "^\\[.*\\\\({[0-9A-F-]+})\\]$")
        set(key ${CMAKE_MATCH_1})
      elseif(line STREQUAL "\"DisplayName\"=\"Keldrun About-box library\"")
        list(APPEND found ${key})
      endif()
    endforeach()
  endif()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

in_prefix(${upgrade} COMMAND msiexec /i ${first_msi} /qn)
products(first installed)
if(NOT installed STREQUAL first_product)
  fail("after the first install the installer lists the products '${installed}', not ${first_product}")
endif()
in_prefix(${upgrade} COMMAND msiexec /i ${second_msi} /qn)
products(second installed)
if(NOT installed STREQUAL second_product)
  fail("after the second build's install of the same version the installer lists the products '${installed}', "
       "not the second build's ${second_product} alone")
endif()
expect_same_file("the installed DLL" ${WORK}/second/${parts}ZAVAbout.dll "${upgrade}/drive_c/${installed_dll}")
string(REPLACE "/" "\\" installed_windows "C:\\${installed_dll}")
in_prefix(${upgrade} COMMAND reg query "HKCR\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}\\InprocServer32" /ve)
string(FIND "${wine_output}" "${installed_windows}" at)
if(at EQUAL -1)
  fail("after the upgrade the class does not name ${installed_windows}: ${wine_output}")
endif()
expect_script_client(${upgrade} "the script client after the upgrade")

in_prefix(${upgrade} COMMAND msiexec /x ${second_msi} /qn)
products(removed installed)
if(NOT installed STREQUAL "")
  fail("after the removal the installer still lists the products '${installed}'")
endif()
if(EXISTS "${upgrade}/drive_c/${program_files}/Varnholt/Keldrun")
  fail("msiexec /x of the upgraded product left its folder")
endif()
message(STATUS "the second build of one version replaced the first: one product, ${second_product}")
stop_prefixes()
