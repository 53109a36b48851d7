// Someone else's version.dll beside a program that loads ZAVAbout.dll by its full path, with
// VERSION loaded native first (version=n,b), as Windows treats a DLL that is no known one: the
// library binds the system directory's version.dll all the same. The planted copy enters the
// host through the host's own import and Wine's user32 whatever the library does, so VersionHost
// judges the library by the module it bound to and by the versions it read.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchFiles.h"

namespace {

// VERSION native first for one program, as WINEDLLOVERRIDES=version=n,b sets it for a process
// (the variable does not reach a program that another Wine program starts): Wine's per-program
// setting, removed again when the test ends.
class NativeFirstVersionFor {
 public:
  explicit NativeFirstVersionFor(const std::string& program)
      : key_("Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides") {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    static const char kNativeFirst[] = "native,builtin";
    EXPECT_EQ(RegSetValueExA(key, "version", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                             sizeof(kNativeFirst)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~NativeFirstVersionFor() {
    RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, key_.substr(0, key_.rfind('\\')).c_str());
  }

 private:
  std::string key_;
};

TEST(PlantedVersionDll, IsNotTheModuleTheLibraryBindsTo) {
  ScratchFiles app("app");
  ScratchFiles install("install");
  app.Copy(WindowsPath(ZAV_VERSION_HOST), "VersionHost.exe");
  app.Copy(WindowsPath(ZAV_PLANTED_VERSION), "version.dll");
  install.Copy(ProductDllPath(), "ZAVAbout.dll");
  install.Copy(FixturePath("versioned.exe"), "TEVMAIN.EXE");
  NativeFirstVersionFor host("VersionHost.exe");
  EXPECT_EQ(RunAndWait("\"" + app.PathOf("VersionHost.exe") + "\" \"" + install.PathOf("ZAVAbout.dll") + "\""), 0)
      << "VersionHost's report above";
}

}  // namespace
