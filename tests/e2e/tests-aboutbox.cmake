# The About box through the stand-in component and the launcher program (Wine only).
if(WIN32)
  zav_test(aboutbox_tests e2e/AboutBoxTest.cpp support/ScratchFiles.cpp support/ChildProcess.cpp)
  # Shares HKEY_LOCAL_MACHINE\Software\Varnholt with the SKU tests.
  # It registers the stand-in component under HKEY_CLASSES_ROOT, which the round-trip test exports.
  set_tests_properties(aboutbox_tests PROPERTIES RESOURCE_LOCK "product_install_key;zavabout_class_registration")
endif()
