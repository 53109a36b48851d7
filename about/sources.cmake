list(APPEND ZAV_LIBRARY_SOURCES
  about/ModuleInventory.cpp
  about/ModulePage.cpp
)
