# What the registration scripts of the e2e tests share: running a Wine program of the test prefix,
# and the class key as `reg export` writes it after a registration.

# Runs a program under Wine (tools/wine-run.sh) and fails the test when it does not exit with 0;
# its standard output is left in wine_output.
function(wine_run)
  execute_process(COMMAND ${WINE_RUN} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${out} ${err}")
  endif()
  set(wine_output "${out}" PARENT_SCOPE)
endfunction()

# The lines of the registered class key, header and blank lines left out, for the library at
# `dll_in_reg` (its path with each "\" doubled, as a .reg file writes it).
function(expected_class_key dll_in_reg result)
  set(class_key "HKEY_CLASSES_ROOT\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")
  string(JOIN "\n" expected
    "[${class_key}]" "@=\"ZAVExtension Class\""
    "[${class_key}\\InprocServer32]" "@=\"${dll_in_reg}\"" "\"ThreadingModel\"=\"Apartment\""
    "[${class_key}\\ProgID]" "@=\"ZAVAbout.ZAVExtension.1\""
    "[${class_key}\\Programmable]"
    "[${class_key}\\TypeLib]" "@=\"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\""
    "[${class_key}\\VersionIndependentProgID]" "@=\"ZAVAbout.ZAVExtension\"")
  set(${result} "${expected}" PARENT_SCOPE)
endfunction()
