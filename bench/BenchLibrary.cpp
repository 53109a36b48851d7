/*
 * Keeps a module loaded for the lifetime of one object and ends the program with status 2 if
 * loading fails. Outside Windows the linked code is first registered as that module; on Windows
 * the linked DllMain is called by hand, after loading and again before the handle is freed.
 */
#include "bench/BenchLibrary.h"

#include <cstdio>
#include <cstdlib>

#include "module/DllEntry.h"
#include "platform/testhooks.h"

std::string WindowsPath(const std::string& hostPath) {
  // "/tmp/a.dll" becomes "Z:\tmp\a.dll".
  std::string path = "Z:" + hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

#ifndef _WIN32
namespace {

#define EXPORT(name) {#name, reinterpret_cast<FARPROC>(&name)}
const testhooks::ModuleExport kExports[] = {EXPORT(DllGetClassObject), EXPORT(DllCanUnloadNow), {nullptr, nullptr}};
#undef EXPORT

}  // namespace
#endif

BenchLibrary::BenchLibrary(const std::string& windowsPath) {
#ifndef _WIN32
  // Shared by all objects, so a second BenchLibrary doesn't register the module again.
  static bool registered = false;
  if (!registered) {
    testhooks::RegisterNativeModule("ZAVAbout.dll", DllMain, kExports, ZAV_RES_FILE);
    registered = true;
  }
#endif
  module_ = LoadLibraryA(windowsPath.c_str());
  if (!module_) {
    std::fprintf(stderr, "LoadLibraryA(%s) failed: %lu\n", windowsPath.c_str(), static_cast<unsigned long>(GetLastError()));
    std::exit(2);
  }
#ifdef _WIN32
  DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
#endif
}

BenchLibrary::~BenchLibrary() {
#ifdef _WIN32
  DllMain(module_, DLL_PROCESS_DETACH, nullptr);
#endif
  FreeLibrary(module_);
}
