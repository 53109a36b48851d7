# ZAVRegCapture.exe and ZAVAbout.msi under Wine, each test in clean prefixes of its own (copies of
# one fresh prefix made once per run), so they run beside the rest of the suite.
if(WIN32)
  add_library(CaptureFixture SHARED e2e/CaptureFixture.c)
  set_target_properties(CaptureFixture PROPERTIES PREFIX "" OUTPUT_NAME CaptureFixture)
  target_link_options(CaptureFixture PRIVATE -Wl,--kill-at)
  set(zav_prefixes ${CMAKE_CURRENT_BINARY_DIR}/clean_prefixes)
  string(REPLACE "/" "\\" zav_vbs "Z:${CMAKE_CURRENT_LIST_DIR}/CreateByProgId.vbs")
  add_test(NAME clean_prefix_template
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DPREFIXES=${zav_prefixes} -DSCRIPT=${zav_vbs}
                   -P ${CMAKE_CURRENT_LIST_DIR}/MakeCleanPrefix.cmake)
  set_tests_properties(clean_prefix_template PROPERTIES FIXTURES_SETUP zav_clean_prefix TIMEOUT 300)

  string(REPLACE "/" "\\" zav_no_entry_point "Z:${ZAV_PRODUCT_DIR}/standins/TEVNOTE.DLL")
  add_test(NAME registration_capture
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe
                   -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DFIXTURE=$<TARGET_FILE:CaptureFixture>
                   -DNO_ENTRY_POINT=${zav_no_entry_point} -DSCRIPT=${zav_vbs}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/registration_capture
                   -P ${CMAKE_CURRENT_LIST_DIR}/RegistrationCapture.cmake)
  add_test(NAME msi_round_trip
           COMMAND ${CMAKE_COMMAND} -DPREFIXES=${zav_prefixes} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DCAPTURE=${ZAV_PRODUCT_DIR}/ZAVRegCapture.exe -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll
                   -DABOUTPANEL=${ZAV_PRODUCT_DIR}/AboutPanel.dll -DLAUNCHER=${ZAV_PRODUCT_DIR}/ZAVLaunch.exe
                   -DSCRIPT=${zav_vbs} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi_round_trip
                   -P ${CMAKE_CURRENT_LIST_DIR}/MsiRoundTrip.cmake)
  set_tests_properties(registration_capture msi_round_trip PROPERTIES FIXTURES_REQUIRED zav_clean_prefix TIMEOUT 600)
endif()
