# The module inventory, its binding of VERSION and the module list page, on the fixture images.
zav_test(about_page_tests about/ModuleInventoryTest.cpp about/ModulePageTest.cpp about/VersionLibraryTest.cpp)
add_dependencies(about_page_tests zav_fixtures)
target_compile_definitions(about_page_tests PRIVATE ZAV_FIXTURE_DIR="${ZAV_FIXTURE_DIR}")

# The ZAVExtension object and the page it adds.
zav_test(zav_extension_tests about/ZAVExtensionTest.cpp)
