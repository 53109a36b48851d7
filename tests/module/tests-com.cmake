zav_test(com_tests module/ClassObjectTest.cpp module/InstanceTest.cpp module/FaultSweepTest.cpp)
# Registers the type library, or relies on its absence, in the registry that all programs share
# under Wine.
zav_test(dispatch_tests module/DispatchTest.cpp module/TypeLibraryTest.cpp support/TypeLibRegistration.cpp)
set_tests_properties(dispatch_tests PROPERTIES RESOURCE_LOCK ZAVABOUTLib)
target_sources(com_tests PRIVATE support/TypeLibRegistration.cpp)
set_tests_properties(com_tests PROPERTIES RESOURCE_LOCK ZAVABOUTLib)
