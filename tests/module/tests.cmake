zav_test(module_tests module/ModuleStateTest.cpp module/OleAutTest.cpp)
