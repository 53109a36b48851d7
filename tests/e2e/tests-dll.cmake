# The built DLL's import and export tables.
if(WIN32)
  find_program(ZAV_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
  add_test(NAME dll_tables
           COMMAND ${CMAKE_COMMAND} -DDLL=${ZAV_PRODUCT_DIR}/ZAVAbout.dll -DDEF=${CMAKE_SOURCE_DIR}/ZAVAbout.def
                   -DOBJDUMP=${ZAV_OBJDUMP} -P ${CMAKE_CURRENT_LIST_DIR}/CheckDllTables.cmake)
endif()
