zav_test(registration_tests
  registration/RegistryDump.cpp
  registration/ExpandScriptTest.cpp
)
