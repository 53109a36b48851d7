// The thousands grouping on arbitrary digit strings and destination sizes: the first byte is the
// destination size, the rest the digits. The result always ends within the destination, and
// nothing past it is written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "about/ModuleInventory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int destinationSize = data[0] % 64 + 1;
  std::string digits;
  for (size_t i = 1; i < size; ++i) digits += static_cast<char>('0' + data[i] % 10);
  char destination[64 + 16];
  std::memset(destination, 0x5A, sizeof(destination));
  GroupThousands(digits.c_str(), destination, destinationSize);
  if (std::memchr(destination, 0, static_cast<size_t>(destinationSize)) == nullptr) std::abort();
  for (size_t i = static_cast<size_t>(destinationSize); i < sizeof(destination); ++i) {
    if (destination[i] != 0x5A) std::abort();
  }
  if (static_cast<int>(digits.size() + digits.size() / 3) < destinationSize) {
    // It fitted: the digits come back in order with only commas between them.
    std::string back;
    for (const char* p = destination; *p; ++p) {
      if (*p != ',') back += *p;
    }
    if (back != digits) std::abort();
  }
  return 0;
}
