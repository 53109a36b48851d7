# A C++ COM client of the real DLL (Wine only: natively COM reaches the layer's module table).
if(WIN32)
  zav_test(com_client_tests e2e/ComClientTest.cpp support/TypeLibRegistration.cpp)
  set_tests_properties(com_client_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
endif()
