zav_test(platform_tests platform/RegistryConformanceTest.cpp)
zav_test_in_code_page_932(platform_tests *DoubleByte*)
