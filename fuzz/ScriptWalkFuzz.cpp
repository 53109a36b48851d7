// The registry-script walk on arbitrary text, in both modes, against the layer's registry. Every
// input starts from an empty registry; whatever the text, the walk may fail but must leave no
// key open and no task memory behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/testhooks.h"
#include "registration/RegistryScript.h"
#include "registration/ReplacementMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testhooks::ResetPlatform();
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the script is a NUL-terminated text: it ends at its first zero byte
  {
    ReplacementMap map;
    map.Add(L"Module", L"C:\\Program Files\\Keldrun\\ZAVAbout.dll");
    map.Add(L"Name", L"Keldrun");
    RegistryScript script(&map);
    script.Run(text.c_str(), TRUE);
    script.Run(text.c_str(), FALSE);
  }
  testhooks::Counters counters = testhooks::ReadCounters();
  if (counters.openKeys != 0 || counters.taskBlocks != 0) std::abort();
  return 0;
}
