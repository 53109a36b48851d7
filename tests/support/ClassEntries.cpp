#include "support/ClassEntries.h"

#include <algorithm>

const char kZAVExtensionClassKey[] = "CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}";
const char kZAVExtensionProgId[] = "ZAVAbout.ZAVExtension.1";
const char kZAVExtensionIndependentProgId[] = "ZAVAbout.ZAVExtension";

std::vector<std::string> SortedLines(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> ZAVExtensionProgIdEntries() {
  return {
      "ZAVAbout.ZAVExtension.1",
      "ZAVAbout.ZAVExtension.1|@=S:ZAVExtension Class",
      "ZAVAbout.ZAVExtension.1\\CLSID",
      "ZAVAbout.ZAVExtension.1\\CLSID|@=S:{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}",
  };
}

std::vector<std::string> ZAVExtensionIndependentProgIdEntries() {
  return {
      "ZAVAbout.ZAVExtension",
      "ZAVAbout.ZAVExtension|@=S:ZAVExtension Class",
      "ZAVAbout.ZAVExtension\\CLSID",
      "ZAVAbout.ZAVExtension\\CLSID|@=S:{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}",
      "ZAVAbout.ZAVExtension\\CurVer",
      "ZAVAbout.ZAVExtension\\CurVer|@=S:ZAVAbout.ZAVExtension.1",
  };
}

std::vector<std::string> ZAVExtensionClassEntries(const std::string& module) {
  const std::string c = kZAVExtensionClassKey;
  return SortedLines({
      c,
      c + "|@=S:ZAVExtension Class",
      c + "\\InprocServer32",
      c + "\\InprocServer32|@=S:" + module,
      c + "\\InprocServer32|ThreadingModel=S:Apartment",
      c + "\\ProgID",
      c + "\\ProgID|@=S:ZAVAbout.ZAVExtension.1",
      c + "\\Programmable",
      c + "\\TypeLib",
      c + "\\TypeLib|@=S:{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}",
      c + "\\VersionIndependentProgID",
      c + "\\VersionIndependentProgID|@=S:ZAVAbout.ZAVExtension",
  });
}
