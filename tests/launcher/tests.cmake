zav_test(launcher_tests launcher/ProductSkuTest.cpp launcher/DisplayAboutBoxTest.cpp launcher/AboutResourcesTest.cpp
         support/ScratchFiles.cpp)
# The SKU tests own HKEY_LOCAL_MACHINE\Software\Varnholt while they run.
set_tests_properties(launcher_tests PROPERTIES RESOURCE_LOCK product_install_key)
