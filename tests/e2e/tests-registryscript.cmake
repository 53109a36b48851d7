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
