zav_test(module_tests module/ModuleStateTest.cpp module/OleAutTest.cpp module/HoldersTest.cpp support/ScratchFiles.cpp)
