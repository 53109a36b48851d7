# The version block of the real DLL (Wine only: natively there is no PE file to read).
if(WIN32)
  zav_test(version_tests e2e/VersionBlockTest.cpp)
endif()
