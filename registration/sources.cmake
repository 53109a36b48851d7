list(APPEND ZAV_LIBRARY_SOURCES
  registration/ClassCategories.cpp
  registration/ExpandScript.cpp
  registration/KeyHandle.cpp
  registration/KeyOperations.cpp
  registration/ModuleTypeLibrary.cpp
  registration/RegistryResource.cpp
  registration/RegistryScript.cpp
  registration/RegistryViews.cpp
  registration/ReplacementMap.cpp
  registration/ServerRegistration.cpp
  registration/TextBuilder.cpp
  registration/ValueTypes.cpp
)
