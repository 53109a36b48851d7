# The native layer and the real platform held to the same rules, one program per part.
zav_test(registry_conformance_tests platform/RegistryConformanceTest.cpp)
zav_test_in_code_page_932(registry_conformance_tests *DoubleByte*)
zav_test(file_conformance_tests platform/FileConformanceTest.cpp)
zav_test(text_conformance_tests platform/TextConformanceTest.cpp)
zav_test_in_code_page_932(text_conformance_tests CodePages.*)
zav_test(kernel_conformance_tests platform/KernelConformanceTest.cpp)
zav_test(version_conformance_tests platform/VersionConformanceTest.cpp)
add_dependencies(version_conformance_tests zav_fixtures)
target_compile_definitions(version_conformance_tests PRIVATE ZAV_FIXTURE_DIR="${ZAV_FIXTURE_DIR}")
zav_test(typelib_conformance_tests platform/TypeLibConformanceTest.cpp)
zav_test(window_conformance_tests platform/WindowConformanceTest.cpp)

# The layer's rules (platform/README.md): the library's folders include no test hooks and no
# _WIN32, module/ nothing of the product, nothing beyond platform/ a header of native/; in the
# Windows tree, neither the DLL nor a test program holds anything of the layer.
if(WIN32)
  add_test(NAME layer_rules COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DNM=${CMAKE_NM}
                                    -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DPROGRAMS_DIR=${CMAKE_CURRENT_BINARY_DIR}
                                    -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/LayerRules.cmake)
else()
  add_test(NAME layer_rules COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                                    -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/LayerRules.cmake)
endif()
