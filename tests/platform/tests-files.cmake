zav_test(file_tests platform/FileConformanceTest.cpp support/ScratchFiles.cpp)
