zav_test(extension_tests about/ZAVExtensionTest.cpp)
