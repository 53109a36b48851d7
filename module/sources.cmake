list(APPEND ZAV_LIBRARY_SOURCES
  module/ClassFactory.cpp
  module/DllEntry.cpp
  module/InterfaceTable.cpp
  module/ModuleState.cpp
  module/OleAut.cpp
  module/SystemLibrary.cpp
  module/TypeInfoDispatch.cpp
)
