# The module inventory, its binding of VERSION and the module list page, on the fixture images.
zav_test(about_page_tests about/ModuleInventoryTest.cpp about/ModulePageTest.cpp about/VersionLibraryTest.cpp)
add_dependencies(about_page_tests zav_fixtures)
target_compile_definitions(about_page_tests PRIVATE ZAV_FIXTURE_DIR="${ZAV_FIXTURE_DIR}")
# Wine names Unix files through the locale: the copy's case of a folder with a letter of code page
# 1252 can make it only in a UTF-8 locale, which keeps the ANSI code page 1252.
if(WIN32)
  set_tests_properties(about_page_tests PROPERTIES ENVIRONMENT "LC_ALL=C.utf8")
endif()

# The ZAVExtension object and the page it adds.
zav_test(zav_extension_tests about/ZAVExtensionTest.cpp)
