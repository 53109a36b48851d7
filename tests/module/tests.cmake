# The module record, the first-use binding of oleaut32 and of the other system DLLs, and the holders.
zav_test(module_tests module/ModuleStateTest.cpp module/OleAutTest.cpp module/SystemLibraryTest.cpp module/HoldersTest.cpp)
if(WIN32)
  target_sources(module_tests PRIVATE support/ChildProcess.cpp)
  # Loads and unloads the real DLL in a process of its own, which nothing else ties to oleaut32.
  add_executable(LibraryCycles module/LibraryCycles.cpp)
  target_compile_definitions(module_tests PRIVATE ZAV_LIBRARY_CYCLES="$<TARGET_FILE:LibraryCycles>")
  add_dependencies(module_tests LibraryCycles)
endif()

# The class object and the instances it makes, standing alone and aggregated, and their fault sweeps.
zav_test(class_object_tests module/ClassFactoryTest.cpp module/ClassInstanceTest.cpp module/ObjectFaultSweepTest.cpp
         support/TypeLibRegistration.cpp)
# IDispatch served from the registered type library.
zav_test(type_info_dispatch_tests module/TypeInfoDispatchTest.cpp support/TypeLibRegistration.cpp)
if(NOT WIN32)
  # The first load of the process, on the cache as the library starts it (natively: a fault hook).
  add_test(NAME type_info_dispatch_first_load
           COMMAND type_info_dispatch_tests --gtest_filter=TypeInfoDispatchFirstLoad.*)
endif()
# Both register the type library, or rely on its absence, in the registry that all test programs
# share under Wine.
set_tests_properties(class_object_tests type_info_dispatch_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
