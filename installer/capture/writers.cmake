# The capture's writers and its argument parsing: what turns a captured registration into text,
# with no registry and no DLL of its own; the capture program and the writers' tests both link it.
set(ZAV_CAPTURE_WRITER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManifestOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NameBasedGuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReadBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reg4Output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reg5Output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegFileText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WixOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlText.cpp)

# zav_capture_writers: those sources as a library, in the capture's dialect (wide strings, W calls).
function(zav_capture_writers_library name)
  add_library(${name} STATIC ${ZAV_CAPTURE_WRITER_SOURCES})
  target_compile_definitions(${name} PUBLIC UNICODE _UNICODE _WIN32_WINNT=0x0600)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_libraries(${name} PUBLIC version advapi32 kernel32)
endfunction()
