# DisplayAboutBox, the product SKU lookup and its line reader.
zav_test(launcher_tests launcher/DisplayAboutBoxTest.cpp launcher/ProductSkuTest.cpp launcher/LineReaderTest.cpp
        )
# The SKU tests own HKEY_LOCAL_MACHINE\Software\Varnholt while they run.
set_tests_properties(launcher_tests PROPERTIES RESOURCE_LOCK product_install_key)
