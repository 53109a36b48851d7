# component_package(prefix dll name upgrade_code result): a package of one DLL for the tests,
# made as BuildMsi.cmake makes ZAVAbout's (ComponentPackage.wxs around the capture's fragment of
# a copy of the DLL), in ${WORK}/packages/<name>; `result` names the package's Windows path.
# Needs CleanPrefixes.cmake, CAPTURE, ARCH (x86 or x64) and a running prefix for the capture.
function(component_package prefix dll name upgrade_code result)
  find_program(WIXL wixl REQUIRED)
  set(dir ${WORK}/packages/${name})
  get_filename_component(file ${dll} NAME)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${dll} ${dir}/${file})
  windows_path(${dir}/${file} dll_windows)
  windows_path(${CAPTURE} capture)
  in_prefix(${prefix} OUTPUT_FILE ${dir}/fragment.wxs
            COMMAND ${capture} --format wix --upgrade-code ${upgrade_code} ${dll_windows})
  if(ARCH STREQUAL "x64")
    set(platform -D Platform=x64 -D ProgramFiles=ProgramFiles64Folder)
  else()
    set(platform -D Platform=x86 -D ProgramFiles=ProgramFilesFolder)
  endif()
  execute_process(COMMAND ${WIXL} -a ${ARCH} -D Name=${name} -D File=${file} -D UpgradeCode=${upgrade_code}
                          -D ProductVersion=1.0.0 ${platform} -o ${dir}/${name}.msi
                          ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ComponentPackage.wxs ${dir}/fragment.wxs
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("wixl of ${name} failed (${rc}): ${out}")
  endif()
  windows_path(${dir}/${name}.msi msi)
  set(${result} ${msi} PARENT_SCOPE)
endfunction()
