list(APPEND ZAV_LIBRARY_SOURCES
  about/ModuleInventory.cpp
  about/ModuleListCopy.cpp
  about/ModuleListDraw.cpp
  about/ModulePage.cpp
  about/VersionLibrary.cpp
  about/ZAVExtension.cpp
)
