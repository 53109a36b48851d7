# The Windows product: ZAVAbout.dll and what runs beside it.
set(ZAV_LEAN_FLAGS -Os -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections)
set(ZAV_DLL_LINK_FLAGS -static-libgcc -static-libstdc++ -Wl,--gc-sections)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ZAVAbout.res.o
  COMMAND ${ZAV_WINDRES} -i ${CMAKE_BINARY_DIR}/ZAVAbout.res -O coff -o ${CMAKE_BINARY_DIR}/ZAVAbout.res.o
  DEPENDS zavabout_res ${CMAKE_BINARY_DIR}/ZAVAbout.res
  VERBATIM)

add_library(ZAVAbout SHARED ${ZAV_LIBRARY_SOURCES} ${CMAKE_SOURCE_DIR}/module/DllHeap.cpp ${CMAKE_SOURCE_DIR}/ZAVAbout.def
            ${CMAKE_BINARY_DIR}/ZAVAbout.res.o)
set_target_properties(ZAVAbout PROPERTIES PREFIX "" OUTPUT_NAME ZAVAbout)
target_include_directories(ZAVAbout PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(ZAVAbout PRIVATE ${ZAV_LEAN_FLAGS} -Wall -Wextra -Wno-unused-parameter)
target_link_options(ZAVAbout PRIVATE ${ZAV_DLL_LINK_FLAGS})
# oleaut32 and version are bound on first use from the system directory, so they are deliberately
# absent here (README, "What the DLL loads and from where").
target_link_libraries(ZAVAbout PRIVATE ole32 uuid comctl32 user32 advapi32 kernel32)

foreach(dir aboutpanel tools installer)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
