# Both programs register the type library, or rely on its absence, in the registry that all test
# programs share under Wine.
zav_test(com_tests module/ClassObjectTest.cpp module/InstanceTest.cpp module/FaultSweepTest.cpp
         support/TypeLibRegistration.cpp)
zav_test(dispatch_tests module/DispatchTest.cpp module/TypeLibraryTest.cpp support/TypeLibRegistration.cpp)
set_tests_properties(com_tests dispatch_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
