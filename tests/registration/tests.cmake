zav_test(registration_tests
  registration/RegistryDump.cpp
  registration/ExpandScriptTest.cpp
  registration/KeyOperationsTest.cpp
  registration/RegistryScriptTest.cpp
  registration/ResourceInventoryTest.cpp
  support/ScratchFiles.cpp
)
# Writes the class's real entries under HKCR: never at the same time as another test that does.
zav_test(library_script_tests
  registration/RegistryDump.cpp
  registration/LibraryScriptTest.cpp
)
set_tests_properties(library_script_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
# DllRegisterServer and DllUnregisterServer: the class's real entries and the type library's
# registration under HKCR.
zav_test(server_registration_tests
  registration/RegistryDump.cpp
  registration/ClassCategoriesTest.cpp
  registration/ServerRegistrationTest.cpp
  support/ScratchFiles.cpp
)
set_tests_properties(server_registration_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
zav_test_in_code_page_932(registration_tests *DoubleByte*)
