# The test suite as Windows programs, run under Wine in a private prefix of this build tree.
set(ZAV_PRODUCT_DIR "" CACHE PATH "build tree of the product build (ZAVAbout.dll)")
set(ZAV_OTHER_PRODUCT_DIR "" CACHE PATH "product build of the other bitness (x64 for x86 tests, x86 for x64), optional")
if(NOT ZAV_PRODUCT_DIR)
  message(FATAL_ERROR "ZAV_PRODUCT_DIR must name the product build")
endif()

# The Windows of the test prefix: the x64 build runs in a 64-bit Windows; the x86 build runs in a
# 32-bit one, or (win64) as the 32-bit library of a 64-bit Windows, under WoW64.
set(ZAV_WINE_ARCH win32 CACHE STRING "win32 or win64: the Windows of this tree's test prefix")
if(ZAV_MINGW_TARGET STREQUAL "x86_64-w64-mingw32")
  set(ZAV_WINE_ARCH win64 CACHE STRING "" FORCE)
  set(ZAV_WINE /usr/lib/wine/wine64)
else()
  set(ZAV_WINE wine)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/wine-tree.sh "WINEARCH=${ZAV_WINE_ARCH}\nZAV_WINE=${ZAV_WINE}\n")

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
