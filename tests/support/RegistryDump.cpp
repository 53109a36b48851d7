/*
 * Turns a registry subtree into lines of text that tests can compare, and makes the keys, values
 * and scripts they start from. DumpTree opens the root and hands it to DumpKey, which writes the
 * key's own line, then its sorted values, then calls itself for each subkey it can open. A key is
 * closed by the function that opened it.
 */
#include "support/RegistryDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "support/ScratchKey.h"

namespace {

void DumpKey(HKEY key, const std::string& path, std::vector<std::string>& lines) {
  lines.push_back(path);
  // The registry keeps no settled order of values (Wine sorts them, Windows need not): sort here.
  std::vector<std::string> values;
  // On the heap: the dump recurses once per level, and a chain of 250 keys with these buffers on
  // the stack would take 6 MB of it, where a Windows program has 2.
  std::vector<char> nameBuffer(16384);
  std::vector<BYTE> dataBuffer(8192);
  char* name = nameBuffer.data();
  BYTE* data = dataBuffer.data();
  for (DWORD index = 0;; ++index) {
    // RegEnumValueA overwrites both sizes with the lengths it found, so they go back to the full
    // capacity for each value.
    DWORD nameSize = static_cast<DWORD>(nameBuffer.size()), dataSize = static_cast<DWORD>(dataBuffer.size()), type = 0;
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    std::string line = path + "|" + (name[0] ? name : "@") + "=";
    if (type == REG_SZ) {
      // The stored size counts the NUL, which is dropped: "abc" is kept as 4 bytes and gives
      // "S:abc". Data of size 0 gives "S:" and must not reach the subtraction, which would wrap.
      line += "S:" + std::string(reinterpret_cast<char*>(data), dataSize ? dataSize - 1 : 0);
    } else if (type == REG_DWORD) {
      DWORD number = 0;
      memcpy(&number, data, sizeof(number));
      line += "D:" + std::to_string(number);
    } else {
      // Types without a letter show their number, so a REG_EXPAND_SZ (2) holding the bytes 41 00
      // reads "?2:4100".
      line += (type == REG_BINARY ? "B:" : "?" + std::to_string(type) + ":");
      for (DWORD i = 0; i < dataSize; ++i) {
        char hex[3];
        snprintf(hex, sizeof(hex), "%02x", data[i]);
        line += hex;
      }
    }
    values.push_back(line);
  }
  std::sort(values.begin(), values.end());
  lines.insert(lines.end(), values.begin(), values.end());
  for (DWORD index = 0;; ++index) {
    char name[kTestKeyNameBytes];
    DWORD size = sizeof(name);
    LONG rc = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      // A name that does not fit would end the dump early and hide the keys that follow it.
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS) << "enumerating " << path;
      break;
    }
    HKEY subkey = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &subkey) != ERROR_SUCCESS) continue;
    DumpKey(subkey, path + "\\" + name, lines);
    RegCloseKey(subkey);
  }
}

}  // namespace

std::vector<std::string> DumpTree(HKEY parent, const char* name) {
  std::vector<std::string> lines;
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return lines;
  DumpKey(key, name, lines);
  RegCloseKey(key);
  return lines;
}

bool KeyExists(HKEY parent, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void CreateKeyForTest(HKEY parent, const char* name) {
  HKEY key = nullptr;
  // An existing key is opened and keeps its contents. A failed ASSERT_EQ leaves only this helper;
  // the calling test runs on unless it checks for a fatal failure.
  ASSERT_EQ(RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS)
      << name;
  RegCloseKey(key);
}

void SetStringForTest(HKEY parent, const char* keyName, const char* valueName, const char* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(parent, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS)
      << keyName;
  // The length includes the NUL, which the dump takes off again.
  EXPECT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text) + 1),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The leaf is marked NoRemove too, so unregistering can remove only what `body` declares.
std::string InScratch(const std::string& leaf, const std::string& body) {
  return "HKCU\r\n{\r\n NoRemove Software\r\n {\r\n  NoRemove ZAVAboutTests\r\n  {\r\n   NoRemove '" + leaf +
         "'\r\n   {\r\n" + body + "\r\n   }\r\n  }\r\n }\r\n}\r\n";
}

// With no backslash, rfind gives npos and adding 1 wraps to 0, so the whole text comes back.
std::string LeafOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
