# The registry script: expansion, value types, key operations and the interpreter.
zav_test(registry_script_tests
  registration/ExpandScriptTest.cpp
  registration/KeyHandleTest.cpp
  registration/KeyOperationsTest.cpp
  registration/RegistryScriptTest.cpp
  registration/ValueTypesTest.cpp
 
)
zav_test_in_code_page_932(registry_script_tests *DoubleByte*)

# DllRegisterServer and DllUnregisterServer, the class-table walks and the category step: the
# class's real entries and the type library's registration under HKCR.
zav_test(server_registration_tests
  registration/ClassCategoriesTest.cpp
  registration/ServerRegistrationTest.cpp
 
)
set_tests_properties(server_registration_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
zav_test_in_code_page_932(server_registration_tests *DoubleByte*)
# Wine names Unix files through the locale: a module folder with a letter of code page 1252 can be
# made only in a UTF-8 locale, which keeps the ANSI code page 1252.
if(WIN32)
  set_tests_properties(server_registration_tests PROPERTIES ENVIRONMENT "LC_ALL=C.utf8")
  set_tests_properties(server_registration_tests_cp932 PROPERTIES RESOURCE_LOCK zavabout_class_registration)
endif()
