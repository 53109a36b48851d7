// The product's files that the module list page shows, and the texts of one row: the
// lower-case path, the file version and the size with thousands separators.
#pragma once

#include "../platform/win32.h"

// One file of the product; a driver's base name has no extension (it depends on the platform).
struct ModuleEntry {
  LONG isDriver;         // 1 for a driver, 0 otherwise
  const char* baseName;  // upper case, without directory
};

// The files in display order: a file more is one row more, and the count follows the rows.
inline constexpr ModuleEntry ModuleInventory[] = {
    {0, "TEVMAIN.EXE"}, {0, "TEVSVC.EXE"}, {0, "TEVMETER.EXE"}, {0, "TEVNOTE.DLL"},
    {0, "TEVJRNL.DLL"}, {0, "TEVPASS.DLL"}, {1, "TEVCORE"},     {1, "TEVWALL"},
    {1, "TEVNAME"},     {1, "TEVWEB"},      {1, "TEVLINK"},     {1, "TEVPKT"},
};
constexpr int kModuleCount = static_cast<int>(sizeof(ModuleInventory) / sizeof(ModuleInventory[0]));

// Buffer sizes in characters, terminator included: a row's path, a text of the page (a column
// title, a file version) and a grouped number.
constexpr int kPathChars = MAX_PATH;
constexpr int kTextChars = 260;
constexpr int kNumberChars = 128;

// ".SYS" when GetVersionExA reports the NT platform, ".VXD" otherwise.
const char* DriverExtension();

// The library's own directory with its final backslash. Returns true, or false when the file
// name did not fit its buffer: `directory` then holds what fitted, up to its last backslash,
// and names no real directory. A file name without a backslash gives an empty directory.
bool GetModuleDirectory(char directory[kPathChars]);

// The row's path: directory, base name and, for a driver, the extension, lower-cased in place
// with CharLowerA. Returns true, or false when the path did not fit: it is then cut to the buffer.
bool BuildRowPath(const char* directory, const ModuleEntry& entry, const char* driverExtension,
                 char path[kPathChars]);

// Writes the file version of `path` as "%u.%u.%u.%u" and returns 1 once the version block was
// read (the text is empty when the block holds no fixed information); returns 0 with `text`
// untouched when the file has no readable version block.
int FormatFileVersion(const char* path, char text[kTextChars]);

// The low 32 bits of the file's size, grouped by thousands; "0" when the file cannot be opened.
void FormatFileSize(const char* path, char grouped[kNumberChars]);

// Copies the decimal digits of `source` with "," before every group of three counted from the
// right. `destination` always ends with a terminator within destinationSize characters; a
// result that does not fit is cut.
void GroupThousands(const char* source, char* destination, int destinationSize);
