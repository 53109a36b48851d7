// The library's own registry script: its resource bytes, and the entries it gives HKCR.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "product/Identifiers.h"
#include "platform/testhooks.h"
#include "registration/KeyOperations.h"
#include "registration/RegistryScript.h"
#include "resources/resource.h"
#include "support/ClassEntries.h"
#include "support/FaultSweep.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/RegistryDump.h"

namespace {

const char kScriptText[] =
    "HKCR\r\n"
    "{\r\n"
    "\tZAVAbout.ZAVExtension.1 = s 'ZAVExtension Class'\r\n"
    "\t{\r\n"
    "\t\tCLSID = s '{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}'\r\n"
    "\t}\r\n"
    "\tZAVAbout.ZAVExtension = s 'ZAVExtension Class'\r\n"
    "\t{\r\n"
    "\t\tCLSID = s '{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}'\r\n"
    "\t\tCurVer = s 'ZAVAbout.ZAVExtension.1'\r\n"
    "\t}\r\n"
    "\tNoRemove CLSID\r\n"
    "\t{\r\n"
    "\t\tForceRemove {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640} = s 'ZAVExtension Class'\r\n"
    "\t\t{\r\n"
    "\t\t\tProgID = s 'ZAVAbout.ZAVExtension.1'\r\n"
    "\t\t\tVersionIndependentProgID = s 'ZAVAbout.ZAVExtension'\r\n"
    "\t\t\tForceRemove 'Programmable'\r\n"
    "\t\t\tInprocServer32 = s '%MODULE%'\r\n"
    "\t\t\t{\r\n"
    "\t\t\t\tval ThreadingModel = s 'Apartment'\r\n"
    "\t\t\t}\r\n"
    "\t\t\t'TypeLib' = s '{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}'\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "}\r\n";

// The same path is written as a wide string in RunLibraryScript. The two must stay equal, or the
// expected keys no longer match what the script writes.
const char kModule[] = "C:\\Program Files\\Keldrun\\ZAVAbout.dll";
// The script's class, and its keys as the class entries' table expects them.
const ExpectedClass& kClass = *FindExpectedClass(CLSID_ZAVExtension);
// Built during static initialisation from kClass, which must therefore stay above it in this file.
const std::vector<ExpectedKey> kKeys = kClass.keys(kModule);
const char* const kClassKey = kZAVExtensionClassKey;

// Finds how many dump entries belong to the class key's tree. If the table lacks that key, a test
// failure is recorded and 0 returned, so the caller still runs on.
std::size_t ClassKeyEntries() {
  for (const ExpectedKey& key : kKeys) {
    if (key.key == kClassKey) return key.entries.size();
  }
  ADD_FAILURE() << "no class key among the expected keys";
  return 0;
}
const std::string C = kClassKey;


// Runs the script from kScriptText and not from the resource, with %MODULE% mapped to the path. A
// failure to add the mapping is returned before the script runs, so the fault sweeps see it as the
// result of the whole operation.
HRESULT RunLibraryScript(BOOL registering) {
  ReplacementMap map;
  HRESULT hr = map.Add(L"Module", L"C:\\Program Files\\Keldrun\\ZAVAbout.dll");
  if (FAILED(hr)) return hr;
  RegistryScript script(&map);
  return script.Run(kScriptText, registering);
}

// CLSID itself is not checked, because the script marks it NoRemove and it outlives the class.
bool NoneLeft() {
  return !KeyExists(HKEY_CLASSES_ROOT, "ZAVAbout.ZAVExtension.1") &&
         !KeyExists(HKEY_CLASSES_ROOT, "ZAVAbout.ZAVExtension") && !KeyExists(HKEY_CLASSES_ROOT, kClassKey);
}

// Works without the script, so it also clears what a failed run left half done. CLSID is opened as
// the parent and just the class's own key beneath it is deleted, which leaves other classes alone.
void RemoveLeftovers() {
  DeleteKeyTree(HKEY_CLASSES_ROOT, "ZAVAbout.ZAVExtension.1");
  DeleteKeyTree(HKEY_CLASSES_ROOT, "ZAVAbout.ZAVExtension");
  HKEY clsid = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_ALL_ACCESS, &clsid) == ERROR_SUCCESS) {
    DeleteKeyTree(clsid, "{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}");
    RegCloseKey(clsid);
  }
}

TEST(LibraryScript, ResourceHoldsTheScriptBytesExactly) {
  LoadedLibrary library;
  HRSRC found = FindResourceA(library.handle(), MAKEINTRESOURCEA(IDR_ZAVEXTENSION), "REGISTRY");
  ASSERT_NE(found, nullptr);
  DWORD size = SizeofResource(library.handle(), found);
  HGLOBAL loaded = LoadResource(library.handle(), found);
  ASSERT_NE(loaded, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 664u);
  // The array's size counts the literal's terminating zero, which the resource does not have. The
  // assertion must hold before the contents are compared.
  ASSERT_EQ(size, sizeof(kScriptText) - 1);
  EXPECT_EQ(std::string(bytes, size), std::string(kScriptText));
  EXPECT_EQ(std::memchr(bytes, 0, size), nullptr) << "no terminating zero byte";
  int lines = 0;
  // Stopping one byte short of the end keeps the look at bytes[i + 1] inside the resource.
  for (DWORD i = 0; i + 1 < size; ++i) lines += (bytes[i] == '\r' && bytes[i + 1] == '\n');
  EXPECT_EQ(lines, 26);
}

// Under Wine this writes the real HKCR; the test holds the class's registration lock in ctest.
TEST(LibraryScript, RegistersExactlyItsEntriesAndRemovesThemAgain) {
  RemoveLeftovers();
  ASSERT_TRUE(NoneLeft());
  // Read before registering: if CLSID already existed, it may hold other classes, and its dump
  // could not be compared with an exact count.
  bool clsidBefore = KeyExists(HKEY_CLASSES_ROOT, "CLSID");
  ASSERT_HR(RunLibraryScript(TRUE), S_OK);
  ExpectKeys(kKeys);
  if (!clsidBefore) {
    // The extra one is the entry for the CLSID key itself.
    EXPECT_EQ(DumpTree(HKEY_CLASSES_ROOT, "CLSID").size(), ClassKeyEntries() + 1) << "CLSID holds the class alone";
  }

  // The keys now exist, so this run takes the path that opens and overwrites, and it must end with
  // the same entries.
  ASSERT_HR(RunLibraryScript(TRUE), S_OK) << "a second registration";
  ExpectKeys(kKeys);

  // Leftovers of an older registration beneath the class key go; the ProgID keys are written over.
  SetStringForTest(HKEY_CLASSES_ROOT, (C + "\\Obsolete\\Deeper").c_str(), "Old", "x");
  // Programmable is a key the script names itself, so a stray value here shows whether the old
  // tree was removed or merely written over.
  SetStringForTest(HKEY_CLASSES_ROOT, (C + "\\Programmable").c_str(), "Old", "x");
  SetStringForTest(HKEY_CLASSES_ROOT, C.c_str(), "Old", "x");
  ASSERT_HR(RunLibraryScript(TRUE), S_OK);
  ExpectKeys(kKeys);

  // Unregistering runs the same text with the flag turned round, so the script is the one list of
  // what to remove.
  ASSERT_HR(RunLibraryScript(FALSE), S_OK);
  EXPECT_TRUE(NoneLeft());
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID")) << "CLSID is NoRemove";
  EXPECT_HR(RunLibraryScript(FALSE), S_OK) << "unregistering what is not there";
  RemoveLeftovers();
}

TEST(LibraryScript, UnregisterKeepsAClassKeyThatOthersAddedTo) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    ASSERT_HR(RunLibraryScript(TRUE), S_OK);
    // A subkey the script does not name stands for something added by another program. It keeps
    // InprocServer32 and the class key above it from being deleted.
    CreateKeyForTest(HKEY_CLASSES_ROOT, (C + "\\InprocServer32\\Foreign").c_str());
    ASSERT_HR(RunLibraryScript(FALSE), S_OK);
    // ThreadingModel is absent from the expected dump, since it is a named value of the script.
    // The default values of the two surviving keys stay, while ProgID, TypeLib and the other keys
    // without foreign content are gone.
    EXPECT_EQ(DumpTree(HKEY_CLASSES_ROOT, kClassKey),
              (std::vector<std::string>{C, C + "|@=S:ZAVExtension Class", C + "\\InprocServer32",
                                        C + "\\InprocServer32|@=S:" + kModule, C + "\\InprocServer32\\Foreign"}))
        << "the value named by the script is deleted, the keys that still hold subkeys stay";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "ZAVAbout.ZAVExtension"));
  });
}

// A failed allocation is E_OUTOFMEMORY; a failed registry call is ignored (S_OK) or, for a key
// that can be neither opened nor created or a close that fails, DISP_E_EXCEPTION; a failed
// conversion is a failure (a map name that cannot be converted is no match: DISP_E_EXCEPTION);
// a number conversion's failure stores 0.
void ExpectPartsResult(const FaultRun& run, HRESULT hr) {
  const std::string& what = run.failed;
  // The failed function's name picks the expected result, and a prefix covers a whole family:
  // RegOpenKeyExA and RegCloseKey both match "Reg". A name not listed here falls through to the
  // last branch and is treated as an allocation.
  if (what.compare(0, 3, "Reg") == 0 || what == "MultiByteToWideChar" || what.compare(0, 3, "Var") == 0 ||
      what == "LoadLibraryA" || what == "GetProcAddress")
    EXPECT_TRUE(hr == S_OK || hr == DISP_E_EXCEPTION) << run.n << " " << what << " " << std::hex << hr;
  else if (what == "WideCharToMultiByte")
    EXPECT_TRUE(FAILED(hr)) << run.n << " " << what;
  else
    EXPECT_HR(hr, E_OUTOFMEMORY) << run.n << " " << what;
}

// Every allocation and registry call of a registration failing in turn: the failure is reported
// as its HRESULT, and no task memory or key is left behind.
TEST(LibraryScriptFaults, RegisterReportsEveryFailureAndLeaksNothing) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    HRESULT hr = S_OK;
    int runs = SweepFaults([&] { hr = RunLibraryScript(TRUE); },
                           [&](const FaultRun& run) {
                             // The run in which no call was made to fail must behave like a normal
                             // registration, so the full set of keys is compared there.
                             if (run.clean()) {
                               EXPECT_HR(hr, S_OK);
                               ExpectKeys(kKeys);
                             } else {
                               ExpectPartsResult(run, hr);
                             }
                             // A failed run may have written part of the keys. They are removed so
                             // that the next run starts from the same empty state and meets the
                             // same calls.
                             RemoveLeftovers();
                           });
    // A floor on the number of runs, so that a sweep that stops early cannot pass unnoticed.
    EXPECT_GT(runs, 50);
  });
}

TEST(LibraryScriptFaults, UnregisterReportsEveryFailureAndLeaksNothing) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    // The first run needs something to remove; later runs get their keys from the end of the check
    // below.
    ASSERT_HR(RunLibraryScript(TRUE), S_OK);
    HRESULT hr = S_OK;
    int runs = SweepFaults([&] { hr = RunLibraryScript(FALSE); },
                           [&](const FaultRun& run) {
                             if (run.clean()) {
                               EXPECT_HR(hr, S_OK);
                               EXPECT_TRUE(NoneLeft());
                             } else {
                               ExpectPartsResult(run, hr);
                             }
                             // What a failed removal left is cleared first, then the whole
                             // registration is written again, so each run removes the same
                             // complete set of keys.
                             RemoveLeftovers();
                             EXPECT_HR(RunLibraryScript(TRUE), S_OK);
                           });
    EXPECT_GT(runs, 50);
  });
}

TEST(ScriptFaults, NumbersAndBytesReportEveryFailureAndLeakNothing) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    // The library's script has string values alone, so this text adds the number (d) and byte (b)
    // values to the sweep. It names no %...% replacement, and the empty map is enough.
    const char text[] = "HKCU { Software { Typed = s x { val N = d 7 val B = b 0102 } } }";
    ReplacementMap map;
    RegistryScript script(&map);
    // Binds OLEAUT32 before the sweep: that module stays loaded for the life of the library.
    ASSERT_HR(script.Run(text, TRUE), S_OK);
    HRESULT hr = S_OK;
    SweepFaults([&] { hr = script.Run(text, TRUE); },
                [&](const FaultRun& run) {
                  if (run.clean())
                    EXPECT_HR(hr, S_OK);
                  else
                    ExpectPartsResult(run, hr);
                });
  });
}

}  // namespace
