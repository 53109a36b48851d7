# What makes this DLL this DLL: its class table and identifiers, in every build; its exports and
# its heap, in ZAVAbout.dll alone.
list(APPEND ZAV_LIBRARY_SOURCES
  product/ClassTable.cpp
  product/Identifiers.cpp
)
set(ZAV_DLL_SOURCES product/DllHeap.cpp)
set(ZAV_DLL_EXPORTS product/ZAVAbout.def)
