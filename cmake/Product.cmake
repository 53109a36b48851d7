# The Windows product: ZAVAbout.dll and what runs beside it.

# Two builds of one commit give the same bytes wherever they are built: no time stamp in the PE
# header, and the checkout's and the build tree's paths mapped out of __FILE__ and the debug data
# (the build tree's map is given last, so that it wins inside the checkout).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(-Wl,--no-insert-timestamp)
set(ZAV_LEAN_FLAGS -Os -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections)
set(ZAV_DLL_LINK_FLAGS -static-libgcc -static-libstdc++ -Wl,--gc-sections)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ZAVAbout.res.o
  COMMAND ${ZAV_WINDRES} -i ${CMAKE_BINARY_DIR}/ZAVAbout.res -O coff -o ${CMAKE_BINARY_DIR}/ZAVAbout.res.o
  DEPENDS zavabout_res ${CMAKE_BINARY_DIR}/ZAVAbout.res
  VERBATIM)

# zav_export_definitions(def-file out-var): the .def file for this target. The x86 one aliases each
# plain name to its stdcall-decorated symbol; x64 has one calling convention and no decoration, so
# there the aliases go and the names stay.
function(zav_export_definitions def out_var)
  if(ZAV_MINGW_TARGET STREQUAL "i686-w64-mingw32")
    set(${out_var} ${def} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name ${def} NAME)
  file(READ ${def} text)
  string(REGEX REPLACE "=[A-Za-z_]+@[0-9]+" "" text "${text}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # Written only when its text changes: a new time stamp would relink the DLL on every configure,
  # under the programs of a test run that may be loading it.
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()

zav_export_definitions(${CMAKE_SOURCE_DIR}/${ZAV_DLL_EXPORTS} zav_def)
add_library(ZAVAbout SHARED ${ZAV_LIBRARY_SOURCES} ${ZAV_DLL_SOURCES} ${zav_def}
            ${CMAKE_BINARY_DIR}/ZAVAbout.res.o)
set_target_properties(ZAVAbout PROPERTIES PREFIX "" OUTPUT_NAME ZAVAbout)
target_include_directories(ZAVAbout PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(ZAVAbout PRIVATE ${ZAV_LEAN_FLAGS} -Wall -Wextra -Wno-unused-parameter)
target_link_options(ZAVAbout PRIVATE ${ZAV_DLL_LINK_FLAGS})
# oleaut32 and version are bound on first use from the system directory, so they are deliberately
# absent here (README, "What the DLL loads and from where").
target_link_libraries(ZAVAbout PRIVATE ole32 uuid comctl32 user32 advapi32 kernel32)

# The stand-ins build in a folder of their own: build/win/standins holds the stand-in product files
# alone, which the demo and the benchmarks copy as they are.
add_subdirectory(standins standins-build)
if(EXISTS ${CMAKE_SOURCE_DIR}/installer/CMakeLists.txt)
  add_subdirectory(installer)
endif()
