# The native build: library and layer on Linux, the test suite under ctest.
set(ZAV_SANITIZE "" CACHE STRING "sanitizers for the native build: address,undefined or thread")
option(ZAV_FUZZ "the libFuzzer targets in fuzz/ (clang), with address and undefined sanitizers" OFF)
if(ZAV_FUZZ)
  set(ZAV_SANITIZE "address,undefined")
  # Every object carries the fuzzer's coverage counters; only the targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

add_compile_options(-fshort-wchar -Wall -Wextra -Wno-unused-parameter)
if(ZAV_SANITIZE)
  add_compile_options(-fsanitize=${ZAV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZAV_SANITIZE})
endif()

set(ZAV_PLATFORM_SOURCES)
include(platform/sources.cmake)
add_library(zav_platform STATIC ${ZAV_PLATFORM_SOURCES})
target_include_directories(zav_platform PUBLIC ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(zav_platform PUBLIC Threads::Threads)

add_library(zavabout_core STATIC ${ZAV_LIBRARY_SOURCES})
target_include_directories(zavabout_core PUBLIC ${CMAKE_SOURCE_DIR})
# The whole layer, so that parts which only register themselves (built-in modules) are linked.
target_link_libraries(zavabout_core PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,zav_platform>")

if(ZAV_FUZZ)
  add_subdirectory(fuzz)
  return()
endif()

include(cmake/GoogleTest.cmake)
enable_testing()
add_subdirectory(tests)
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt AND NOT ZAV_SANITIZE)
  add_subdirectory(bench)
endif()
