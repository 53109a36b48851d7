# The About box through the stand-in component and the launcher program (Wine only).
if(WIN32)
  zav_test(aboutbox_tests e2e/AboutBoxTest.cpp support/ScratchFiles.cpp)
  # Shares HKEY_LOCAL_MACHINE\Software\Varnholt with the SKU tests.
  set_tests_properties(aboutbox_tests PROPERTIES RESOURCE_LOCK product_install_key)
endif()
