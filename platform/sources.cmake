# The native layer: every file of platform/native and its parts, built only for the native build
# and never linked into the Windows DLL.
file(GLOB_RECURSE ZAV_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/native/*.cpp)
