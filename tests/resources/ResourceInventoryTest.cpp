// The library's resources as the resource compiler wrote them: exactly the list of the library's
// resources, every one in US English (0x0409). Both builds link these same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "support/ClassEntries.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchFiles.h"

namespace {

struct ResourceEntry {
  std::string type;  // "#<number>" for a numbered type, else the name in upper case
  std::string name;
  unsigned language;
  std::uint32_t size;
};

std::uint32_t Read32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}
unsigned Read16(const std::vector<unsigned char>& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

// A type or name field of a resource header: 0xFFFF and a number, or a zero-terminated UTF-16 name.
std::string ReadField(const std::vector<unsigned char>& bytes, std::size_t& at) {
  if (Read16(bytes, at) == 0xFFFF) {
    unsigned id = Read16(bytes, at + 2);
    at += 4;
    return "#" + std::to_string(id);
  }
  std::string name;
  for (unsigned c; (c = Read16(bytes, at)) != 0; at += 2) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  at += 2;
  return name;
}

std::vector<ResourceEntry> ReadResourceFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<ResourceEntry> entries;
  std::size_t at = 0;
  while (at + 32 <= bytes.size()) {
    std::uint32_t dataSize = Read32(bytes, at);
    std::uint32_t headerSize = Read32(bytes, at + 4);
    std::size_t field = at + 8;
    ResourceEntry entry;
    entry.type = ReadField(bytes, field);
    entry.name = ReadField(bytes, field);
    field = (field + 3) & ~static_cast<std::size_t>(3);
    entry.language = Read16(bytes, field + 6);
    entry.size = dataSize;
    if (!(entry.type == "#0" && dataSize == 0)) entries.push_back(entry);  // the file's leading empty entry
    at = (at + headerSize + dataSize + 3) & ~static_cast<std::size_t>(3);
  }
  return entries;
}

TEST(ResourceInventory, EveryResourceOfTheListAndNoOtherAllInUsEnglish) {
  std::vector<ResourceEntry> entries = ReadResourceFile(ScratchFiles::HostPath(WindowsPath(ZAV_RES_FILE)));
  ASSERT_FALSE(entries.empty()) << ZAV_RES_FILE;
  // Type numbers: 2 bitmap, 3 icon image, 5 dialog, 6 string block (16 strings each), 14 icon
  // group, 16 version. String n is in block n / 16 + 1: 100 to 103 in block 7, 204 to 207 in
  // block 13, 208 to 210 in block 14.
  // Each class of the class entries' table carries its registry script.
  std::set<std::string> expected = {
      "TYPELIB 1", "#16 1", "#14 202", "#3 1", "#3 2", "#5 201", "#2 203", "#6 7", "#6 13", "#6 14",
  };
  for (const ExpectedClass& row : ExpectedClasses()) expected.insert("REGISTRY " + std::to_string(row.scriptResource));
  std::set<std::string> found;
  for (const ResourceEntry& entry : entries) {
    std::string key = entry.type + " " + (entry.name[0] == '#' ? entry.name.substr(1) : entry.name);
    SCOPED_TRACE(key);
    EXPECT_TRUE(found.insert(key).second) << key << " twice";
    EXPECT_EQ(entry.language, 0x0409u) << key;
    if (key == "REGISTRY " + std::to_string(IDR_ZAVEXTENSION)) {
      EXPECT_EQ(entry.size, 664u);
    }
    if (entry.type == "TYPELIB") {
      // widl's output is 1,688 bytes, MIDL's would be 1,588: the size only has to be plausible.
      EXPECT_GT(entry.size, 1400u);
      EXPECT_LT(entry.size, 1800u);
    }
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
