#include "ProductSku.h"

#include "../module/Holders.h"
#include "LineReader.h"

namespace {

constexpr int kLineChars = 520;  // a line is matched in pieces of at most 519 characters
constexpr char kProductKey[] = "Software\\Varnholt\\TEV";
constexpr char kFileName[] = "ZAVSESS.TXT";
constexpr char kKeyword[] = "PRODUCT_SKU";

// The first character of `text` equal to `c`, stepping whole characters; null when there is none.
const char* FindChar(const char* text, char c) {
  for (; *text; text = CharNextA(text)) {
    if (*text == c) return text;
  }
  return nullptr;
}

// True when `word` starts at a character of `text`, compared case-sensitively.
bool ContainsWord(const char* text, const char* word) {
  for (; *text; text = CharNextA(text)) {
    int i = 0;
    while (word[i] && text[i] == word[i]) ++i;
    if (!word[i]) return true;
  }
  return false;
}

// The length of the text the registry wrote: a value stored without its terminator ends where
// the written bytes end.
int WrittenLength(const char* text, DWORD bytes) {
  int length = 0;
  while (static_cast<DWORD>(length) < bytes && text[length]) ++length;
  return length;
}

// The install directory followed by the file name, into `path`; false when it cannot be read, is
// empty or would not fit.
bool BuildFilePath(char (&path)[MAX_PATH]) {
  RegistryKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  DWORD bytes = MAX_PATH;
  if (RegQueryValueExA(key.get(), "InstallDir", nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &bytes) !=
      ERROR_SUCCESS)
    return false;
  int length = WrittenLength(path, bytes);
  // An empty directory would leave the file name alone, a file of the current directory.
  if (length == 0) return false;
  if (length + lstrlenA(kFileName) >= MAX_PATH) return false;
  path[length] = '\0';
  lstrcatA(path, kFileName);
  return true;
}

}  // namespace

int ReadProductSku(char (&sku)[kSkuChars]) {
  char path[MAX_PATH] = {};
  if (!BuildFilePath(path)) return 0;

  // Others may hold the file open and write it meanwhile.
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  char line[kLineChars];
  bool found = false;
  LineReader reader(file.get());
  while (!found && reader.ReadLine(line, kLineChars)) found = ContainsWord(line, kKeyword);
  if (!found) return 0;

  // The first "=" of the line, even one before the keyword.
  char* equals = const_cast<char*>(FindChar(line, '='));
  if (!equals) return 0;
  int length = lstrlenA(line);
  if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
  const char* value = equals + 1;
  if (lstrlenA(value) >= kSkuChars) return 0;
  lstrcpyA(sku, value);
  return 1;
}
