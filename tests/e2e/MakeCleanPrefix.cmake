# The template of the clean prefixes (CleanPrefixes.cmake): a fresh prefix with the null
# graphics driver, in which the script host has run once (it registers its own type library on
# its first run, which would otherwise show up in the first export after a script).
#   -DSOURCE_DIR=<checkout> -DPREFIXES=<folder> -DSCRIPT=<windows path of a .vbs>
#   [-DWINE_TREE=<the test tree's wine-tree.sh: a 64-bit Windows, and the loader of the tests>]
# Servers left by a run that stopped half-way would outlive their deleted prefixes.
file(GLOB old_prefixes ${PREFIXES}/*)
foreach(prefix ${old_prefixes})
  execute_process(COMMAND sh -c "WINEPREFIX='${prefix}' wineserver -k </dev/null >/dev/null 2>&1")
endforeach()
execute_process(COMMAND sh -c "WINEPREFIX='${PREFIXES}/build/wine' wineserver -k </dev/null >/dev/null 2>&1")
file(REMOVE_RECURSE ${PREFIXES})
file(MAKE_DIRECTORY ${PREFIXES}/build)
if(WINE_TREE)
  file(COPY_FILE ${WINE_TREE} ${PREFIXES}/build/wine-tree.sh)
endif()
execute_process(COMMAND ${SOURCE_DIR}/tools/wine-prefix.sh ${PREFIXES}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make a Wine prefix in ${PREFIXES}/build")
endif()
execute_process(COMMAND bash -c ". '${SOURCE_DIR}/tools/wine-env.sh' '${PREFIXES}/build' && \"$ZAV_WINE\" cscript //nologo \"$0\""
                        ${SCRIPT} OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${SOURCE_DIR}/tools/wine-prefix.sh ${PREFIXES}/build --stop)
execute_process(COMMAND bash -c "WINEPREFIX='${PREFIXES}/build/wine' wineserver -w")
file(RENAME ${PREFIXES}/build/wine ${PREFIXES}/template)
file(REMOVE_RECURSE ${PREFIXES}/build)
message(STATUS "clean prefix ${PREFIXES}/template")
