# The native layer and the real platform held to the same rules, one program per part.
zav_test(registry_conformance_tests platform/RegistryConformanceTest.cpp)
zav_test_in_code_page_932(registry_conformance_tests *DoubleByte*)
zav_test(file_conformance_tests platform/FileConformanceTest.cpp)
zav_test(version_conformance_tests platform/VersionConformanceTest.cpp)
add_dependencies(version_conformance_tests zav_fixtures)
target_compile_definitions(version_conformance_tests PRIVATE ZAV_FIXTURE_DIR="${ZAV_FIXTURE_DIR}")
zav_test(typelib_conformance_tests platform/TypeLibConformanceTest.cpp)
zav_test(window_conformance_tests platform/WindowConformanceTest.cpp)
