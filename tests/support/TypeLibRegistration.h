// The type library of the built ZAVAbout.dll, registered for the length of a test and removed
// afterwards. Test programs that register it, or rely on its not being registered, share one
// prefix under Wine, so they take the ctest resource lock zavabout_class_registration.
#pragma once

#include <string>

#include "platform/win32.h"

// The platform that the built type library's attributes name (ZAV_TYPELIB_WIN64 in the x64 tree),
// and the subkey under which oleaut32 records its file for that platform.
#if ZAV_TYPELIB_WIN64
constexpr SYSKIND kTypeLibSysKind = SYS_WIN64;
constexpr char kTypeLibPlatformKey[] = "win64";
#else
constexpr SYSKIND kTypeLibSysKind = SYS_WIN32;
constexpr char kTypeLibPlatformKey[] = "win32";
#endif

// The registration that RegisterTypeLib writes (locale 0), undone by UnRegisterTypeLib.
class RegisteredTypeLib {
 public:
  RegisteredTypeLib();
  ~RegisteredTypeLib();
  RegisteredTypeLib(const RegisteredTypeLib&) = delete;
  RegisteredTypeLib& operator=(const RegisteredTypeLib&) = delete;
};

// HKCR\TypeLib\{LIBID}\1.0\<lcid>\<platform> alone, naming the built DLL; the whole LIBID key goes with it.
class TypeLibUnderLocale {
 public:
  explicit TypeLibUnderLocale(LCID lcid);
  ~TypeLibUnderLocale();
  TypeLibUnderLocale(const TypeLibUnderLocale&) = delete;
  TypeLibUnderLocale& operator=(const TypeLibUnderLocale&) = delete;
};

// The LIBID as the registry names it.
std::string TypeLibKeyName();
// The built DLL's file name in UTF-16, as the type-library calls take it.
struct WidePath {
  WCHAR text[MAX_PATH];
};
WidePath ProductDllPathWide();
