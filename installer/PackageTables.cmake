# What wixl 0.101 cannot write, set in the built package with msibuild (part of BuildMsi.cmake):
# - the DLL's File row gets the version block's Version and Language (wixl leaves them empty, and
#   Windows Installer would treat the DLL as unversioned in repair and patch rules), and its
#   MsiFileHash row goes, since the table is for unversioned files only;
# - the major upgrade includes the same version (wixl ignores AllowSameVersionUpgrades): its
#   Upgrade row gets msidbUpgradeAttributesVersionMaxInclusive (as a new row, since Attributes is
#   part of the table's key);
# - the summary information gets a PackageCode derived from what went into the package and the
#   build's date, in place of a random one and the time of the build.
find_program(MSIBUILD msibuild REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)
set(msidbUpgradeAttributesMigrateFeatures 1)
set(msidbUpgradeAttributesVersionMaxInclusive 512)
math(EXPR upgrade_attributes "${msidbUpgradeAttributesMigrateFeatures} | ${msidbUpgradeAttributesVersionMaxInclusive}")
execute_process(COMMAND ${MSIBUILD} ${package}
                        -q "UPDATE `File` SET `Version` = '${version}', `Language` = '${language}' WHERE `File` = 'ZAVAbout.dll'"
                        -q "DELETE FROM `MsiFileHash` WHERE `File_` = 'ZAVAbout.dll'"
                        -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
                        -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${version}', ${upgrade_attributes}, 'WIX_UPGRADE_DETECTED')"
                RESULT_VARIABLE rc ERROR_VARIABLE msibuild_error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msibuild could not set the File and Upgrade rows of ${package} (${rc}): ${msibuild_error}")
endif()

file(SHA256 ${parts_dir}/ZAVAbout.dll dll_hash)
file(SHA256 ${parts_dir}/ZAVAbout.fragment.wxs fragment_hash)
file(SHA256 ${SOURCE_DIR}/installer/ZAVAbout.wxs source_hash)
package_guid(${upgrade_code} "PackageCode|${product_code}|${dll_hash}|${fragment_hash}|${source_hash}" package_code)
package_date(${EPOCH} package_date)
execute_process(COMMAND ${MSIINFO} export ${package} _SummaryInformation
                OUTPUT_VARIABLE summary RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msiinfo cannot read the summary information of ${package}")
endif()
# PID_REVNUMBER (9) holds the PackageCode, PID_CREATE_DTM (12) and PID_LASTSAVE_DTM (13) the dates.
string(REGEX REPLACE "\n9\t[^\r\n]*" "\n9\t${package_code}" summary "${summary}")
string(REGEX REPLACE "\n12\t[^\r\n]*" "\n12\t${package_date}" summary "${summary}")
string(REGEX REPLACE "\n13\t[^\r\n]*" "\n13\t${package_date}" summary "${summary}")
set(summary_dir ${parts_dir}/summary)
file(REMOVE_RECURSE ${summary_dir})
file(MAKE_DIRECTORY ${summary_dir})
file(WRITE ${summary_dir}/_SummaryInformation.idt "${summary}")
execute_process(COMMAND ${MSIBUILD} ${package} -i _SummaryInformation.idt WORKING_DIRECTORY ${summary_dir}
                RESULT_VARIABLE rc ERROR_VARIABLE msibuild_error)
file(REMOVE_RECURSE ${summary_dir})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msibuild could not set the summary information of ${package} (${rc}): ${msibuild_error}")
endif()
