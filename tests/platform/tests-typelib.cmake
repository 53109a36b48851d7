zav_test(typelib_tests platform/TypeLibConformanceTest.cpp support/ScratchFiles.cpp)
