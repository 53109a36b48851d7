# The module record, the first-use binding of oleaut32 and the holders.
zav_test(module_tests module/ModuleStateTest.cpp module/OleAutTest.cpp module/HoldersTest.cpp)

# The class object and the instances it makes, standing alone and aggregated, and their fault sweeps.
zav_test(class_object_tests module/ClassFactoryTest.cpp module/ClassInstanceTest.cpp module/ObjectFaultSweepTest.cpp
         support/TypeLibRegistration.cpp)
# IDispatch served from the registered type library.
zav_test(type_info_dispatch_tests module/TypeInfoDispatchTest.cpp support/TypeLibRegistration.cpp)
# Both register the type library, or rely on its absence, in the registry that all test programs
# share under Wine.
set_tests_properties(class_object_tests type_info_dispatch_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
