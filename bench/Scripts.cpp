/*
 * Supplies registry script texts: one read from a module's resources, the same kind of text moved
 * beneath a scratch key, and generated ones of a requested size. The first two report failure as
 * an empty string, and a failed read stays empty when it is passed on to RootedInScratchKey.
 */
#include "bench/Scripts.h"

#include <cstdio>

#include "resources/resource.h"

std::string LibraryScript(HMODULE module) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_ZAVEXTENSION), "REGISTRY");
  if (!found) return "";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return bytes ? std::string(bytes, SizeofResource(module, found)) : "";
}

std::string RootedInScratchKey(const std::string& script) {
  if (script.compare(0, 4, "HKCR") != 0) return "";
  // Only the word HKCR is cut off; its braces and their content now follow the scratch key's name.
  return "HKCU\r\n{\r\n\tNoRemove Software\r\n\t{\r\n\t\tNoRemove " + std::string(kScratchKey) + script.substr(4) +
         "\r\n\t}\r\n}\r\n";
}

namespace {

// One subtree of about 600 bytes: wide at its top, five levels deep along one branch.
void AppendUnit(std::string& out, unsigned n) {
  char text[1024];
  // Doubled percent signs are for snprintf: "%%MODULE%%" comes out as "%MODULE%" and "%%%%" as
  // "%%".
  std::snprintf(text, sizeof(text),
                "\t\tKey%06u = s 'Unit %u of %%MODULE%%'\r\n"
                "\t\t{\r\n"
                "\t\t\tval Name = s 'a value of unit %u'\r\n"
                "\t\t\tval Count = d '%u'\r\n"
                "\t\t\tval Bytes = b '0A1B2C3D4E5F'\r\n"
                "\t\t\tForceRemove 'Quoted ''key'' %u' = s 'it''s quoted'\r\n"
                "\t\t\tNoRemove Wide%u\r\n"
                "\t\t\t{\r\n"
                "\t\t\t\tA = s 'one' B = s 'two' C = s 'three' D = s '%%%%'\r\n"
                "\t\t\t}\r\n"
                "\t\t\tDeep\r\n"
                "\t\t\t{\r\n"
                "\t\t\t\tDeeper { Deepest { Bottom = s '%%MODULE%%' { val Leaf = d '0' } } }\r\n"
                "\t\t\t}\r\n"
                "\t\t\t{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640} = s 'Class %u'\r\n"
                "\t\t\tDelete Stale%u\r\n"
                "\t\t}\r\n",
                n, n, n, n, n, n, n, n);
  out += text;
}

}  // namespace

std::string SyntheticScript(std::size_t bytes) {
  std::string out = "HKCU\r\n{\r\n\tZAVAboutBenchAbsent\r\n\t{\r\n";
  const std::string tail = "\t}\r\n}\r\n";
  // The last unit may pass the requested size, but it has at most 1023 characters, so the extra
  // room avoids a reallocation.
  out.reserve(bytes + 1024);
  unsigned n = 0;
  while (out.size() + tail.size() < bytes) AppendUnit(out, n++);
  out += tail;
  return out;
}
