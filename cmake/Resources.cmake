# Resources are compiled by mingw's windres in every build: natively the layer reads the .res file,
# the Windows DLL links the same script compiled to COFF.
find_program(ZAV_WINDRES ${ZAV_MINGW_TARGET}-windres REQUIRED)

# zav_compile_resources(target rc-file res-file [INCLUDES dirs...] [DEPENDS files...])
function(zav_compile_resources target rc output)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(rc_dir ${rc} DIRECTORY)
  set(include_flags --include-dir=${rc_dir} --include-dir=${CMAKE_CURRENT_BINARY_DIR})
  foreach(dir ${ARG_INCLUDES})
    list(APPEND include_flags --include-dir=${dir})
  endforeach()
  file(GLOB rc_parts ${rc_dir}/*.rc ${rc_dir}/*.h ${rc_dir}/*.rgs ${rc_dir}/*.bmp ${rc_dir}/*.ico
                     ${rc_dir}/*.dlg)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${ZAV_WINDRES} ${include_flags} -O res -i ${rc} -o ${output}
    DEPENDS ${rc} ${rc_parts} ${ARG_DEPENDS}
    COMMENT "windres ${rc}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${output})
endfunction()

# The build's date, for whatever stamps its output with one: SOURCE_DATE_EPOCH when it is set,
# else the time of the commit, so that two builds of one commit give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZAV_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE ZAV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT ZAV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(ZAV_SOURCE_DATE_EPOCH 0)
  endif()
endif()
find_program(ZAV_PYTHON python3 REQUIRED)

# The type library is compiled from its IDL by widl at build time; stdole2.tlb, which the IDL
# imports, comes from Wine's Windows-side library directory. widl stamps it with the time it ran:
# tools/widl_typelib.py puts the build's date there instead.
find_program(ZAV_WIDL ${ZAV_MINGW_TARGET}-widl REQUIRED)
set(ZAV_WIDL_LIBRARY_DIR ${ZAV_WINE_WINDOWS_DIR} CACHE PATH "where widl finds stdole2.tlb")

# zav_compile_typelib(idl-file tlb-file)
function(zav_compile_typelib idl output)
  get_filename_component(idl_dir ${idl} DIRECTORY)
  file(GLOB idl_parts ${idl_dir}/*.idl)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${ZAV_PYTHON} ${CMAKE_SOURCE_DIR}/tools/widl_typelib.py ${ZAV_SOURCE_DATE_EPOCH} ${output}
            ${ZAV_WIDL} ${ZAV_TYPELIB_PLATFORM} -t -I ${idl_dir} -L ${ZAV_WIDL_LIBRARY_DIR} ${idl}
    DEPENDS ${idl} ${idl_parts} ${CMAKE_SOURCE_DIR}/tools/widl_typelib.py
    COMMENT "widl ${idl}"
    VERBATIM)
endfunction()
