list(APPEND ZAV_LIBRARY_SOURCES
  registration/ExpandScript.cpp
  registration/KeyHandle.cpp
  registration/KeyOperations.cpp
  registration/RegistryScript.cpp
  registration/ReplacementMap.cpp
  registration/TextBuilder.cpp
  registration/ValueTypes.cpp
)
