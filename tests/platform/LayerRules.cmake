# The layer's rules (platform/README.md), checked over the sources and, in the Windows test tree,
# over the programs that were built:
#   - the library's folders include no platform header but platform/win32.h, never the test
#     hooks, and hold no _WIN32 (the platform differences live in platform/);
#   - ZAVAbout.dll and the Windows test programs hold nothing of the layer (no symbol of its
#     namespaces): the tests that need it are compiled there but never call it.
# cmake -DSOURCE_DIR=<checkout> [-DNM=<nm> -DDLL=<ZAVAbout.dll> -DPROGRAMS_DIR=<dir of .exe>]
#       -P LayerRules.cmake
set(failures "")

# Each folder alone: a pattern of the checkout's top would also walk the build trees, whose
# Wine prefixes reach the whole file system.
set(library_files "")
foreach(folder product module about launcher registration)
  file(GLOB_RECURSE folder_files LIST_DIRECTORIES false ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND library_files ${folder_files})
endforeach()
file(GLOB top_files ${SOURCE_DIR}/resources/*.h ${SOURCE_DIR}/resources/*.rc)
list(APPEND library_files ${top_files})
if(NOT library_files)
  message(FATAL_ERROR "no library sources beneath ${SOURCE_DIR}")
endif()
foreach(file ${library_files})
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  file(STRINGS ${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]*platform/[^>\"]*)[>\"]")
      set(included ${CMAKE_MATCH_1})
      if(NOT included MATCHES "(^|/)platform/win32\\.h$")
        string(APPEND failures "${name}:${number}: includes ${included}; the library includes platform/win32.h alone\n")
      endif()
    endif()
    if(line MATCHES "testhooks")
      string(APPEND failures "${name}:${number}: names the test hooks\n")
    endif()
    if(" ${line} " MATCHES "[^A-Za-z0-9_]_WIN32[^A-Za-z0-9_]")
      string(APPEND failures "${name}:${number}: _WIN32 in the library; platform differences live in platform/\n")
    endif()
  endforeach()
endforeach()

set(images "")
if(DLL)
  list(APPEND images ${DLL})
endif()
if(PROGRAMS_DIR)
  file(GLOB programs ${PROGRAMS_DIR}/*.exe)
  if(NOT programs)
    string(APPEND failures "no test programs in ${PROGRAMS_DIR}\n")
  endif()
  list(APPEND images ${programs})
endif()
foreach(image ${images})
  execute_process(COMMAND ${NM} ${image} OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result ERROR_QUIET)
  if(NOT nm_result EQUAL 0 OR symbols STREQUAL "")
    string(APPEND failures "${NM} could not list the symbols of ${image}\n")
  endif()
  string(REGEX MATCHALL "[^\n]*ZN(6native|9testhooks)[^\n]*" layer_symbols "${symbols}")
  foreach(symbol ${layer_symbols})
    string(APPEND failures "${image} holds the layer's ${symbol}\n")
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The layer's rules are broken:\n${failures}")
endif()
