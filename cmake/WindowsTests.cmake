# The test suite as Windows programs, run under Wine in a private prefix of this build tree.
set(ZAV_PRODUCT_DIR "" CACHE PATH "build tree of the product build (ZAVAbout.dll)")
if(NOT ZAV_PRODUCT_DIR)
  message(FATAL_ERROR "ZAV_PRODUCT_DIR must name the product build")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
add_link_options(-static -static-libgcc -static-libstdc++)

add_library(zavabout_core STATIC ${ZAV_LIBRARY_SOURCES})
target_include_directories(zavabout_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zavabout_core PUBLIC ole32 oleaut32 uuid comctl32 version user32 advapi32 kernel32)

option(ZAV_BENCH "the benchmarks in bench/ (tools/bench.sh)" OFF)
if(ZAV_BENCH)
  add_subdirectory(bench)
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)
include(cmake/GoogleTest.cmake)
enable_testing()
add_subdirectory(tests)
