include(${CMAKE_SOURCE_DIR}/tests/fixtures/Fixtures.cmake)
zav_test(about_tests about/ModuleInventoryTest.cpp about/VersionInfoTest.cpp about/ModulePageTest.cpp
         support/ScratchFiles.cpp)
add_dependencies(about_tests zav_fixtures)
target_compile_definitions(about_tests PRIVATE ZAV_FIXTURE_DIR="${ZAV_FIXTURE_DIR}")
