# The package's identity and date, the same for every build of one commit.
#   COMMIT: given, or the checkout's HEAD ("unknown" outside a git checkout)
#   EPOCH: SOURCE_DATE_EPOCH, or the time of that commit
if(NOT COMMIT)
  execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE COMMIT
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT COMMIT)
    set(COMMIT unknown)
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE EPOCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT EPOCH MATCHES "^[0-9]+$")
    set(EPOCH 0)
  endif()
endif()

# package_guid(upgrade-code name result): a name-based UUID (SHA-1) in the UpgradeCode's namespace,
# in the braces and capitals of the installer's tables.
function(package_guid upgrade_code name result)
  string(REGEX REPLACE "[{}]" "" namespace "${upgrade_code}")
  string(UUID guid NAMESPACE ${namespace} NAME "${name}" TYPE SHA1 UPPER)
  set(${result} "{${guid}}" PARENT_SCOPE)
endfunction()

# The summary information's date form, in UTC.
function(package_date epoch result)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP date "%Y/%m/%d %H:%M:%S" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${result} "${date}" PARENT_SCOPE)
endfunction()
