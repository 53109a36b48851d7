# ZAVAbout.dll registered and unregistered by regsvr32 in the real registry, with a script client
# and a C++ client between the two (Wine only).
if(WIN32)
  add_executable(CreateThroughRegistry e2e/CreateThroughRegistry.cpp)
  target_link_libraries(CreateThroughRegistry PRIVATE ole32 oleaut32 uuid)
  string(REPLACE "/" "\\" zav_dll "${ZAV_PRODUCT_DIR}/ZAVAbout.dll")
  string(REPLACE "/" "\\" zav_vbs "${CMAKE_CURRENT_LIST_DIR}/CreateByProgId.vbs")
  add_test(NAME regsvr32_round_trip
           COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run.sh -DDLL=Z:${zav_dll}
                   -DCLIENT=$<TARGET_FILE:CreateThroughRegistry> -DSCRIPT=Z:${zav_vbs}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/regsvr32_round_trip
                   -P ${CMAKE_CURRENT_LIST_DIR}/Regsvr32RoundTrip.cmake)
  # It writes the class's keys and the type library's registration under HKEY_CLASSES_ROOT.
  set_tests_properties(regsvr32_round_trip PROPERTIES
                       RESOURCE_LOCK zavabout_class_registration TIMEOUT 600)
endif()
