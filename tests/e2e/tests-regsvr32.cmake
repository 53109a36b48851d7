# ZAVAbout.dll registered and unregistered by regsvr32 in the real registry, with a script client
# and a C++ client between the two (Wine only).
if(WIN32)
  add_executable(CreateThroughRegistry e2e/CreateThroughRegistry.cpp)
  target_link_libraries(CreateThroughRegistry PRIVATE ole32 oleaut32 uuid)
  # A client that loads nothing of OLEAUT32 itself: ole32 alone, and none of the test support.
  add_executable(LeanClient e2e/LeanClient.cpp)
  target_link_libraries(LeanClient PRIVATE ole32)
  find_program(ZAV_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
  string(REPLACE "/" "\\" zav_dll "${ZAV_PRODUCT_DIR}/ZAVAbout.dll")
  string(REPLACE "/" "\\" zav_vbs "${CMAKE_CURRENT_LIST_DIR}/CreateByProgId.vbs")
  add_test(NAME regsvr32_round_trip
           COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run.sh -DDLL=Z:${zav_dll}
                   -DCLIENT=$<TARGET_FILE:CreateThroughRegistry> -DSCRIPT=Z:${zav_vbs}
                   -DLEAN_CLIENT=$<TARGET_FILE:LeanClient> -DOBJDUMP=${ZAV_OBJDUMP}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/regsvr32_round_trip
                   -P ${CMAKE_CURRENT_LIST_DIR}/Regsvr32RoundTrip.cmake)
  # It writes the class's keys and the type library's registration under HKEY_CLASSES_ROOT.
  set_tests_properties(regsvr32_round_trip PROPERTIES
                       RESOURCE_LOCK zavabout_class_registration TIMEOUT 600)
endif()
