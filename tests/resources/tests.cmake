# The library's resources as the resource compiler and widl wrote them: the inventory, the About
# box's texts and banner, the registry script and the type library.
zav_test(resource_tests
  resources/AboutResourcesTest.cpp
  resources/LibraryScriptTest.cpp
  resources/ResourceInventoryTest.cpp
  resources/TypeLibraryTest.cpp
  support/TypeLibRegistration.cpp
)
# The script and type-library tests write the class's real entries under HKCR.
set_tests_properties(resource_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
