zav_test(registration_tests
  registration/RegistryDump.cpp
  registration/ExpandScriptTest.cpp
  registration/KeyOperationsTest.cpp
  registration/RegistryScriptTest.cpp
)
