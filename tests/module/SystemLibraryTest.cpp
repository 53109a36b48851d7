// The binding of a system DLL: by its full path in the system directory, with the search of its
// own dependencies kept there where the loader knows how, and pinned for the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/SystemLibrary.h"
#include "platform/testhooks.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"

namespace {

struct Request {
  std::string fileName;
  DWORD flags;
};

// The directory that GetSystemDirectoryA answers decides the one path asked for; a bare name is
// never asked, so a module of the same name loaded from elsewhere cannot answer.
TEST(SystemLibraryBinding, LoadsByTheFullPathInTheSystemDirectory) {
  NeedsLayerHooks("its loader's requests, system directory and failing calls", [&](auto) {
    const std::string kFits = "C:\\" + std::string(243, 's');  // 246 + "\\oleaut32.dll" = 259 characters
    const std::string kTooLong = kFits + "s";
    const struct {
      const char* what;
      std::string systemDirectory;
      bool loaderKnowsSearchFlags;
      bool systemDirectoryFails;
      DWORD error;  // 0: bound
      std::vector<Request> requests;
    } kCases[] = {
        {"a loader that knows the search flags", "C:\\WinNT\\System32", true, false, 0,
         {{"C:\\WinNT\\System32\\oleaut32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}}},
        {"a loader that rejects them with ERROR_INVALID_PARAMETER", "C:\\WinNT\\System32", false, false, 0,
         {{"C:\\WinNT\\System32\\oleaut32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}, {"C:\\WinNT\\System32\\oleaut32.dll", 0}}},
        {"a path of 259 characters", kFits, true, false, 0,
         {{kFits + "\\oleaut32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}}},
        {"a path of 260 characters", kTooLong, true, false, ERROR_INSUFFICIENT_BUFFER, {}},
        {"a system directory that cannot be read", "C:\\WinNT\\System32", true, true, ERROR_NOT_ENOUGH_MEMORY, {}},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.what);
      testhooks::ResetPlatform();
      testhooks::SetSystemDirectory(c.systemDirectory.c_str());
      testhooks::SetLoaderKnowsSearchFlags(c.loaderKnowsSearchFlags);
      if (c.systemDirectoryFails) testhooks::FailCall("GetSystemDirectoryA", 1);
      SystemLibrary library = {"oleaut32.dll", nullptr};
      HMODULE module = BindSystemLibrary(&library);
      DWORD error = GetLastError();
      testhooks::ClearFaults();
      std::vector<testhooks::LibraryLoadRequest> requests = testhooks::LibraryLoadRequests();
      ASSERT_EQ(requests.size(), c.requests.size());
      for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].fileName, c.requests[i].fileName) << "request " << i;
        EXPECT_EQ(requests[i].flags, c.requests[i].flags) << "request " << i;
      }
      if (c.error) {
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(GetModuleHandleA("oleaut32.dll"), nullptr);
        continue;
      }
      ASSERT_NE(module, nullptr);
      EXPECT_EQ(library.module, module);
      EXPECT_EQ(BindSystemLibrary(&library), module) << "bound once";
      EXPECT_EQ(testhooks::LibraryLoadRequests().size(), requests.size()) << "no second load";
      char path[MAX_PATH] = {};
      GetModuleFileNameA(module, path, MAX_PATH);
      EXPECT_EQ(std::string(path), c.requests.back().fileName);
    }
    testhooks::ResetPlatform();
  });
}

}  // namespace
