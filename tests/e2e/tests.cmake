# The real DLL under Wine only: natively there is no PE file, no real registry and no COM runtime.

# The built DLL's import and export tables.
if(WIN32)
  find_program(ZAV_OBJDUMP ${ZAV_MINGW_TARGET}-objdump REQUIRED)
  add_test(NAME dll_tables
           COMMAND ${CMAKE_COMMAND} -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DDEF=${CMAKE_SOURCE_DIR}/product/ZAVAbout.def
                   -DOBJDUMP=${ZAV_OBJDUMP} -P ${CMAKE_CURRENT_LIST_DIR}/CheckDllTables.cmake)
endif()

# The version block of the real DLL (Wine only: natively there is no PE file to read).
if(WIN32)
  zav_test(dll_version_block_tests e2e/VersionBlockTest.cpp)
endif()

# Someone else's version.dll beside a host of the real DLL, loaded native first (Wine only).
if(WIN32)
  add_library(PlantedVersion SHARED e2e/PlantedVersion.c)
  set_target_properties(PlantedVersion PROPERTIES PREFIX "" OUTPUT_NAME version
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted)
  target_link_options(PlantedVersion PRIVATE -Wl,--kill-at)
  add_executable(VersionHost e2e/VersionHost.cpp)
  target_link_libraries(VersionHost PRIVATE zavabout_core)
  zav_test(planted_dll_tests e2e/PlantedVersionTest.cpp support/ChildProcess.cpp)
  add_dependencies(planted_dll_tests PlantedVersion VersionHost zav_fixtures)
  target_compile_definitions(planted_dll_tests PRIVATE ZAV_FIXTURE_DIR="${ZAV_FIXTURE_DIR}"
                             ZAV_VERSION_HOST="$<TARGET_FILE:VersionHost>"
                             ZAV_PLANTED_VERSION="$<TARGET_FILE:PlantedVersion>")
endif()

# A C++ COM client of the real DLL (Wine only: natively COM reaches the layer's module table).
if(WIN32)
  zav_test(com_client_tests e2e/ComClientTest.cpp support/TypeLibRegistration.cpp)
  set_tests_properties(com_client_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
endif()

# The library's registry script round trip on Wine's real registry (Wine only).
if(WIN32)
  add_executable(RunLibraryScript e2e/RunLibraryScript.cpp)
  target_link_libraries(RunLibraryScript PRIVATE zavabout_core)
  string(REPLACE "/" "\\" zav_dll "${ZAV_PRODUCT_DIR}/ZAVAbout.dll")
  add_test(NAME registry_script_round_trip
           COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run.sh
                   -DTOOL=$<TARGET_FILE:RunLibraryScript> -DDLL=Z:${zav_dll}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/registry_script_round_trip
                   -P ${CMAKE_CURRENT_LIST_DIR}/RegistryScriptRoundTrip.cmake)
  set_tests_properties(registry_script_round_trip PROPERTIES RESOURCE_LOCK zavabout_class_registration TIMEOUT 300)
endif()

# ZAVAbout.dll registered and unregistered by regsvr32 in the real registry, with a script client
# and a C++ client between the two (Wine only).
if(WIN32)
  add_executable(CreateThroughRegistry e2e/CreateThroughRegistry.cpp)
  target_link_libraries(CreateThroughRegistry PRIVATE ole32 oleaut32 uuid)
  # A client that loads nothing of OLEAUT32 itself: ole32 alone, and none of the test support.
  add_executable(LeanClient e2e/LeanClient.cpp)
  target_link_libraries(LeanClient PRIVATE ole32)
  find_program(ZAV_OBJDUMP ${ZAV_MINGW_TARGET}-objdump REQUIRED)
  string(REPLACE "/" "\\" zav_dll "${ZAV_PRODUCT_DIR}/ZAVAbout.dll")
  string(REPLACE "/" "\\" zav_vbs "${CMAKE_CURRENT_LIST_DIR}/CreateByProgId.vbs")
  add_test(NAME regsvr32_round_trip
           COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run.sh -DDLL=Z:${zav_dll}
                   -DCLIENT=$<TARGET_FILE:RegistrationFreeClient> -DSCRIPT=Z:${zav_vbs}
                   -DLEAN_CLIENT=$<TARGET_FILE:LeanClient> -DOBJDUMP=${ZAV_OBJDUMP}
                   -DTYPELIB_PLATFORM=$<IF:$<STREQUAL:${ZAV_TYPELIB_PLATFORM},--win64>,win64,win32>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/regsvr32_round_trip
                   -P ${CMAKE_CURRENT_LIST_DIR}/Regsvr32RoundTrip.cmake)
  # It writes the class's keys and the type library's registration under HKEY_CLASSES_ROOT.
  # A UTF-8 locale, in which Wine names a Unix folder with a letter of code page 1252 as Windows does.
  set_tests_properties(regsvr32_round_trip PROPERTIES
                       RESOURCE_LOCK zavabout_class_registration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.utf8")
endif()

# regsvr32 in code page 932 from a folder with a double-byte name, over an older class key with a
# double-byte subkey (Wine only).
if(WIN32)
  add_test(NAME regsvr32_code_page_932
           COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run.sh
                   -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DWORK=${CMAKE_CURRENT_BINARY_DIR}/regsvr32_code_page_932
                   -P ${CMAKE_CURRENT_LIST_DIR}/Regsvr32CodePage932.cmake)
  set_tests_properties(regsvr32_code_page_932 PROPERTIES RESOURCE_LOCK zavabout_class_registration TIMEOUT 300)
endif()

# The About box through the stand-in component and the launcher program (Wine only).
if(WIN32)
  zav_test(about_box_tests e2e/AboutBoxTest.cpp support/ChildProcess.cpp)
  # Shares HKEY_LOCAL_MACHINE\Software\Varnholt with the SKU tests.
  # It registers the stand-in component under HKEY_CLASSES_ROOT, which the round-trip test exports.
  set_tests_properties(about_box_tests PROPERTIES RESOURCE_LOCK "product_install_key;zavabout_class_registration")
endif()

# ZAVRegCapture.exe and ZAVAbout.msi under Wine, each test in clean prefixes of its own (copies of
# one fresh prefix made once per run), so they run beside the rest of the suite.
if(WIN32)
  add_library(CaptureFixture SHARED e2e/CaptureFixture.c)
  set_target_properties(CaptureFixture PROPERTIES PREFIX "" OUTPUT_NAME CaptureFixture)
  target_link_options(CaptureFixture PRIVATE -Wl,--kill-at)
  # The same without the types a package made with wixl cannot carry, for the install by msiexec.
  add_library(CaptureFixturePackaged SHARED e2e/CaptureFixture.c)
  set_target_properties(CaptureFixturePackaged PROPERTIES PREFIX "" OUTPUT_NAME CaptureFixturePackaged)
  target_compile_definitions(CaptureFixturePackaged PRIVATE ZAV_FIXTURE_PACKAGED)
  target_link_options(CaptureFixturePackaged PRIVATE -Wl,--kill-at)
  set(zav_prefixes ${CMAKE_CURRENT_BINARY_DIR}/clean_prefixes)
  string(REPLACE "/" "\\" zav_vbs "Z:${CMAKE_CURRENT_LIST_DIR}/CreateByProgId.vbs")
  add_test(NAME clean_prefix_template
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DPREFIXES=${zav_prefixes} -DSCRIPT=${zav_vbs}
                   -DWINE_TREE=${CMAKE_BINARY_DIR}/wine-tree.sh -P ${CMAKE_CURRENT_LIST_DIR}/MakeCleanPrefix.cmake)
  set_tests_properties(clean_prefix_template PROPERTIES FIXTURES_SETUP zav_clean_prefix TIMEOUT 300)

  string(REPLACE "/" "\\" zav_no_entry_point "Z:${ZAV_PRODUCT_DIR}/standins/TEVNOTE.DLL")
  set(zav_other_dll)
  if(ZAV_OTHER_PRODUCT_DIR)
    string(REPLACE "/" "\\" zav_other_dll "-DOTHER_DLL=Z:${ZAV_OTHER_PRODUCT_DIR}/ZAVAbout.dll")
  endif()
  set(zav_wine -DWINE_ARCH=${ZAV_WINE_ARCH} -DWINE=${ZAV_WINE})
  add_test(NAME registration_capture
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe
                   -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DFIXTURE=$<TARGET_FILE:CaptureFixture>
                   -DNO_ENTRY_POINT=${zav_no_entry_point} -DSCRIPT=${zav_vbs} ${zav_other_dll}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/registration_capture
                   -P ${CMAKE_CURRENT_LIST_DIR}/RegistrationCapture.cmake)
  add_test(NAME msi_round_trip
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll
                   -DABOUTPANEL=${ZAV_PRODUCT_DIR}/AboutPanel.dll -DHOST=${ZAV_PRODUCT_DIR}/KeldrunHost.exe
                   -DSCRIPT=${zav_vbs} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi_round_trip
                   -DARCH=$<IF:$<STREQUAL:${ZAV_MINGW_TARGET},x86_64-w64-mingw32>,x64,x86>
                   -P ${CMAKE_CURRENT_LIST_DIR}/MsiRoundTrip.cmake)
  add_test(NAME msi_upgrade
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll
                   -DSCRIPT=${zav_vbs} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi_upgrade
                   -DARCH=$<IF:$<STREQUAL:${ZAV_MINGW_TARGET},x86_64-w64-mingw32>,x64,x86>
                   -P ${CMAKE_CURRENT_LIST_DIR}/MsiUpgrade.cmake)
  # DLLs whose registration crashes, ends the process, registers nothing or writes past the
  # redirection, against the capture.
  add_library(CaptureMisbehaving SHARED e2e/CaptureMisbehaving.c)
  set_target_properties(CaptureMisbehaving PROPERTIES PREFIX "" OUTPUT_NAME CaptureMisbehaving)
  target_link_options(CaptureMisbehaving PRIVATE -Wl,--kill-at)
  add_test(NAME registration_capture_misbehaving
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe
                   -DMISBEHAVING=$<TARGET_FILE:CaptureMisbehaving> -DFIXTURE=$<TARGET_FILE:CaptureFixture>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/registration_capture_misbehaving
                   -P ${CMAKE_CURRENT_LIST_DIR}/CaptureMisbehaving.cmake)
  set(zav_arch -DARCH=$<IF:$<STREQUAL:${ZAV_MINGW_TARGET},x86_64-w64-mingw32>,x64,x86>)
  add_test(NAME msi_two_packages
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} ${zav_arch} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll
                   -DABOUTPANEL=${ZAV_PRODUCT_DIR}/AboutPanel.dll -DHOST=${ZAV_PRODUCT_DIR}/KeldrunHost.exe
                   -DSCRIPT=${zav_vbs} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi_two_packages
                   -P ${CMAKE_CURRENT_LIST_DIR}/MsiTwoPackages.cmake)
  add_test(NAME msi_formatted_values
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} ${zav_arch}
                   -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe -DFIXTURE=$<TARGET_FILE:CaptureFixturePackaged>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi_formatted_values
                   -P ${CMAKE_CURRENT_LIST_DIR}/MsiFormattedValues.cmake)
  add_executable(RegistrationFreeClient e2e/RegistrationFreeClient.cpp)
  target_link_libraries(RegistrationFreeClient PRIVATE ole32 oleaut32 uuid)
  add_test(NAME registration_free
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} ${zav_wine} -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe
                   -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DABOUTPANEL=${ZAV_PRODUCT_DIR}/AboutPanel.dll
                   -DHOST=${ZAV_PRODUCT_DIR}/KeldrunHost.exe -DCLIENT=$<TARGET_FILE:RegistrationFreeClient>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/registration_free -P ${CMAKE_CURRENT_LIST_DIR}/RegistrationFree.cmake)
  set_tests_properties(registration_capture msi_round_trip msi_upgrade registration_capture_misbehaving msi_two_packages
                       msi_formatted_values registration_free PROPERTIES
                       FIXTURES_REQUIRED zav_clean_prefix TIMEOUT 600)
  # The error of a path with letters outside the code pages: Wine takes the arguments through the locale.
  set_tests_properties(registration_capture PROPERTIES ENVIRONMENT "LC_ALL=C.utf8")
endif()

# The x86 DLL as the 32-bit library of a 64-bit Windows: registered by the 64-bit regsvr32 into the
# 32-bit registry view (Wine only, the x86 build in a win64 prefix).
if(WIN32 AND ZAV_WINE_ARCH STREQUAL "win64" AND ZAV_MINGW_TARGET STREQUAL "i686-w64-mingw32")
  string(REPLACE "/" "\\" zav_dll "Z:${ZAV_PRODUCT_DIR}/ZAVAbout.dll")
  add_test(NAME wow64_registration
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTREE=${CMAKE_BINARY_DIR} -DDLL=${zav_dll}
                   -P ${CMAKE_CURRENT_LIST_DIR}/Wow64Registration.cmake)
  set_tests_properties(wow64_registration PROPERTIES RESOURCE_LOCK zavabout_class_registration TIMEOUT 300)
endif()

# Both builds registered side by side in a 64-bit Windows, with a script client of each bitness
# (Wine only, the x64 tree given the x86 build).
if(WIN32 AND ZAV_MINGW_TARGET STREQUAL "x86_64-w64-mingw32" AND ZAV_OTHER_PRODUCT_DIR)
  string(REPLACE "/" "\\" zav_dll64 "Z:${ZAV_PRODUCT_DIR}/ZAVAbout.dll")
  string(REPLACE "/" "\\" zav_dll32 "Z:${ZAV_OTHER_PRODUCT_DIR}/ZAVAbout.dll")
  string(REPLACE "/" "\\" zav_vbs "Z:${CMAKE_CURRENT_LIST_DIR}/CreateByProgId.vbs")
  add_test(NAME side_by_side
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTREE=${CMAKE_BINARY_DIR} -DDLL64=${zav_dll64}
                   -DDLL32=${zav_dll32} -DSCRIPT=${zav_vbs} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/side_by_side
                   -P ${CMAKE_CURRENT_LIST_DIR}/SideBySide.cmake)
  set_tests_properties(side_by_side PROPERTIES RESOURCE_LOCK zavabout_class_registration TIMEOUT 600)
  add_test(NAME msi_side_by_side
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${CMAKE_CURRENT_BINARY_DIR}/clean_prefixes -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DDLL64=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DCAPTURE64=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe
                   -DDLL32=${ZAV_OTHER_PRODUCT_DIR}/ZAVAbout.dll -DCAPTURE32=${ZAV_OTHER_PRODUCT_DIR}/ZAVRegCapture.exe
                   -DSCRIPT=${zav_vbs} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi_side_by_side
                   -DWINE_ARCH=${ZAV_WINE_ARCH} -DWINE=${ZAV_WINE} -P ${CMAKE_CURRENT_LIST_DIR}/MsiSideBySide.cmake)
  set_tests_properties(msi_side_by_side PROPERTIES FIXTURES_REQUIRED zav_clean_prefix TIMEOUT 600)
endif()

# The About box on a private Xvfb at 96, 120 and 144 dpi, as the demo shows it: no file name cut at
# any, and the list copied from the keyboard read back from the X clipboard equal to its rows. Once
# per build, in the Windows it is made for: x86 in a 32-bit Windows, x64 in a 64-bit one.
if(WIN32 AND ((ZAV_MINGW_TARGET STREQUAL "i686-w64-mingw32" AND NOT ZAV_WINE_ARCH STREQUAL "win64") OR
              ZAV_MINGW_TARGET STREQUAL "x86_64-w64-mingw32"))
  get_filename_component(zav_build_dir "${ZAV_PRODUCT_DIR}" DIRECTORY)
  file(RELATIVE_PATH zav_build_dir "${CMAKE_SOURCE_DIR}" "${zav_build_dir}")
  add_test(NAME about_box_on_xvfb
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/demo.sh $<IF:$<STREQUAL:${ZAV_MINGW_TARGET},x86_64-w64-mingw32>,x64,x86>)
  set_tests_properties(about_box_on_xvfb PROPERTIES ENVIRONMENT "ZAV_DEMO_XVFB=1;ZAV_BUILD_DIR=${zav_build_dir}"
                       RESOURCE_LOCK "zav_demo_prefix" TIMEOUT 600)
endif()
