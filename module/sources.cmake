list(APPEND ZAV_LIBRARY_SOURCES
  module/ClassTable.cpp
  module/DllEntry.cpp
  module/Identifiers.cpp
  module/ModuleState.cpp
  module/OleAut.cpp
)
