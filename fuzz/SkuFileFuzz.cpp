// The SKU lookup on arbitrary ZAVSESS.TXT contents: the file is rewritten for every input in a
// folder of the fuzzer's own, which InstallDir names. A found SKU must fit its buffer, hold no line
// end, and stand in the file right after a "=" of a file that has the keyword; a lookup that finds
// nothing leaves the buffer as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/ProductSku.h"
#include "platform/testhooks.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zav-fuzz-sku-" + std::to_string(getpid());
    mkdir(path.c_str(), 0700);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testhooks::ResetPlatform();
  std::string folder = Folder();
  std::string installDir = testhooks::WindowsPathFromNative(folder.c_str()) + "\\";
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Varnholt\\TEV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(installDir.c_str()),
                 static_cast<DWORD>(installDir.size() + 1));
  RegCloseKey(key);

  std::FILE* file = std::fopen((folder + "/ZAVSESS.TXT").c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  // The caller's buffer with a guard behind it, to see a write past its end.
  struct {
    char sku[kSkuChars];
    char guard[16];
  } buffer;
  char (&sku)[kSkuChars] = buffer.sku;
  std::memset(&buffer, 0x5A, sizeof(buffer));
  std::string contents(reinterpret_cast<const char*>(data), size);
  if (ReadProductSku(sku)) {
    if (std::memchr(sku, 0, kSkuChars) == nullptr) std::abort();
    std::string value = sku;
    if (value.find('\n') != std::string::npos) std::abort();
    if (contents.find("PRODUCT_SKU") == std::string::npos || contents.find("=" + value) == std::string::npos)
      std::abort();
  } else {
    for (size_t i = 0; i < kSkuChars; ++i) {
      if (sku[i] != 0x5A) std::abort();  // a failed lookup wrote into the caller's buffer
    }
  }
  for (char guard : buffer.guard) {
    if (guard != 0x5A) std::abort();  // written past the caller's buffer
  }
  testhooks::Counters counters = testhooks::ReadCounters();
  if (counters.openKeys != 0 || counters.openHandles != 0) std::abort();
  return 0;
}
