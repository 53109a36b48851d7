zav_test(window_tests platform/WindowConformanceTest.cpp)
