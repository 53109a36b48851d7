# The mingw-w64 target whose tools this tree uses: x86-64 for a tree cross-built for x64, i686 for
# the x86 trees and for the native one (which reads the x86 build's resources and type library).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(ZAV_MINGW_TARGET x86_64-w64-mingw32)
  # widl's platform decides the type library's SYSKIND, and with it whether oleaut32 registers it
  # under "win32" or "win64".
  set(ZAV_TYPELIB_PLATFORM --win64)
  set(ZAV_WINE_WINDOWS_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(ZAV_MINGW_TARGET i686-w64-mingw32)
  set(ZAV_TYPELIB_PLATFORM --win32)
  set(ZAV_WINE_WINDOWS_DIR /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()
