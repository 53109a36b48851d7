// The product SKU lookup against small install directories: the registry value, the file and the
// PRODUCT_SKU line, on both platforms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "launcher/ProductSku.h"
#include "platform/testhooks.h"
#include "support/LayerHooks.h"
#include "support/ProductKey.h"
#include "support/ScratchFiles.h"
#include "support/ScratchKey.h"

namespace {

// The lookup takes its caller's buffer at its own size: a buffer of another size, or a bare
// pointer, does not compile.
static_assert(std::is_invocable_v<decltype(ReadProductSku), char (&)[kSkuChars]>);
static_assert(!std::is_invocable_v<decltype(ReadProductSku), char (&)[100]>);
static_assert(!std::is_invocable_v<decltype(ReadProductSku), char (&)[kSkuChars + 1]>);
static_assert(!std::is_invocable_v<decltype(ReadProductSku), char*>);

constexpr char kUntouched[] = "untouched";

// HKLM\Software\Varnholt\TEV, removed again when the test ends.
class ProductKey {
 public:
  ProductKey() {
    Remove();
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Varnholt\\TEV", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    EXPECT_EQ(rc, ERROR_SUCCESS);
  }
  ~ProductKey() {
    if (key_) RegCloseKey(key_);
    Remove();
  }
  // InstallDir as text; `withTerminator` false stores it without its NUL.
  void SetInstallDir(const std::string& directory, bool withTerminator = true) {
    WriteInstallDir(directory, withTerminator);
  }

 private:
  static void Remove() { RemoveProductKey(); }
  HKEY key_ = nullptr;
};

struct Lookup {
  int result;
  std::string sku;
};

// Runs the lookup into a buffer that holds kUntouched, and checks that nothing was left open.
Lookup RunLookup() {
  char sku[kSkuChars];
  std::memset(sku, 'x', sizeof(sku));
  std::memcpy(sku, kUntouched, sizeof(kUntouched));
  testhooks::Counters before = {};
  if constexpr (testhooks::kPlatformHooks) before = testhooks::ReadCounters();
  Lookup lookup;
  lookup.result = ReadProductSku(sku);
  lookup.sku.assign(sku, strnlen(sku, sizeof(sku)));
  if constexpr (testhooks::kPlatformHooks) {
    const testhooks::Counters after = testhooks::ReadCounters();
    EXPECT_EQ(after.openKeys, before.openKeys) << "a registry key was left open";
    EXPECT_EQ(after.openHandles, before.openHandles) << "the file was left open";
  }
  return lookup;
}

struct FileCase {
  const char* what;
  std::string content;
  int result;
  std::string sku;  // on 0: kUntouched
};

TEST(ProductSku, ReadsTheValueOfTheFirstLineHoldingTheKeyword) {
  const std::string longName(530, 'N');
  const FileCase cases[] = {
      {"plain line", "PRODUCT_SKU=05-13-40917\n", 1, "05-13-40917"},
      {"among other lines", "USER=ann\nPRODUCT_SKU=12-34-56789\nLANG=en\n", 1, "12-34-56789"},
      {"last line without line end", "USER=ann\nPRODUCT_SKU=11-22-33333", 1, "11-22-33333"},
      {"CR LF lines", "USER=ann\r\nPRODUCT_SKU=22-33-44444\r\nLANG=en\r\n", 1, "22-33-44444"},
      {"LF lines", "USER=ann\nPRODUCT_SKU=22-33-44444\nLANG=en\n", 1, "22-33-44444"},
      {"lone CR is part of the line", "PRODUCT_SKU=a\rb\r\n", 1, "a\rb"},
      {"CR at the end of the file stays", "PRODUCT_SKU=abc\r", 1, "abc\r"},
      // A text-mode read ends the file at CTRL+Z.
      {"CTRL+Z ends the value", "PRODUCT_SKU=05-13\x1A" "-40917\n", 1, "05-13"},
      {"nothing after CTRL+Z is read", "USER=ann\n\x1A" "PRODUCT_SKU=12-34\n", 0, kUntouched},
      {"keyword inside a longer word", "OLD_PRODUCT_SKU_2=77-00\n", 1, "77-00"},
      {"lower-case keyword does not match", "product_sku=77-00\n", 0, kUntouched},
      {"another first letter does not match", "QRODUCT_SKU=77-00\n", 0, kUntouched},
      {"two SKU lines: the first wins", "PRODUCT_SKU=first\nPRODUCT_SKU=second\n", 1, "first"},
      {"first SKU line without =", "PRODUCT_SKU\nPRODUCT_SKU=later\n", 0, kUntouched},
      {"= before the keyword", "a=PRODUCT_SKU\n", 1, "PRODUCT_SKU"},
      {"blanks around =", "PRODUCT_SKU = 05-13\n", 1, " 05-13"},
      {"tabs and blanks stay", "PRODUCT_SKU=\t05 \n", 1, "\t05 "},
      {"empty value", "PRODUCT_SKU=\n", 1, ""},
      {"empty value at the end of the file", "PRODUCT_SKU=", 1, ""},
      {"second = belongs to the value", "PRODUCT_SKU=a=b\n", 1, "a=b"},
      {"no SKU line", "USER=ann\nLANG=en\n", 0, kUntouched},
      {"empty file", "", 0, kUntouched},
      // A line is matched in pieces of 519 characters: the keyword in the second piece matches.
      {"keyword after 519 characters", longName + "PRODUCT_SKU=99-88\n", 1, "99-88"},
      // The first piece holds the keyword but its "=" is in the next piece.
      {"= only after 519 characters", "PRODUCT_SKU" + std::string(520, ' ') + "=v\n", 0, kUntouched},
      {"keyword on characters 515 to 525, across two pieces", std::string(514, 'N') + "PRODUCT_SKU=99-88\n", 0,
       kUntouched},
      {"= as the 519th character, the last of the piece", "PRODUCT_SKU" + std::string(507, ' ') + "=rest\n", 1, ""},
      {"value of 259 characters", "PRODUCT_SKU=" + std::string(259, 'v') + "\n", 1, std::string(259, 'v')},
      {"value of 260 characters", "PRODUCT_SKU=" + std::string(260, 'v') + "\n", 0, kUntouched},
      {"value running past the piece", "PRODUCT_SKU=" + std::string(600, 'v') + "\n", 0, kUntouched},
      // The file is read in blocks of 512 bytes: these rows cross the first block's end.
      {"CTRL+Z ends the file beyond the first block too",
       "USER=ann\n\x1A" + std::string(600, 'p') + "\nPRODUCT_SKU=12-34\n", 0, kUntouched},
      {"CTRL+Z inside a line ends the file, not only the piece",
       "USER=ann\x1A" + std::string(600, 'p') + "\nPRODUCT_SKU=12-34\n", 0, kUntouched},
      {"CR LF pair split between two blocks", std::string(495, 'u') + "\nPRODUCT_SKU=abc\r\n", 1, "abc"},
      {"NUL byte at the start of a line", std::string("\0\nPRODUCT_SKU=nul\n", 18), 1, "nul"},
  };
  ScratchFiles files;
  ProductKey product;
  product.SetInstallDir(files.directory());
  for (const FileCase& c : cases) {
    files.Write("ZAVSESS.TXT", c.content);
    Lookup lookup = RunLookup();
    EXPECT_EQ(lookup.result, c.result) << c.what;
    EXPECT_EQ(lookup.sku, c.sku) << c.what;
  }
}

TEST(ProductSku, FileIsFoundWithoutRegardToCase) {
  ScratchFiles files;
  ProductKey product;
  product.SetInstallDir(files.directory());
  files.Write("zavsess.txt", "PRODUCT_SKU=lower\n");
  Lookup lookup = RunLookup();
  EXPECT_EQ(lookup.result, 1);
  EXPECT_EQ(lookup.sku, "lower");
}

TEST(ProductSku, FailsWithoutKeyValueOrFile) {
  ScratchFiles files;
  {
    RemoveTreeForTest(HKEY_LOCAL_MACHINE, "Software\\Varnholt");
    Lookup lookup = RunLookup();
    EXPECT_EQ(lookup.result, 0) << "no key";
    EXPECT_EQ(lookup.sku, kUntouched);
  }
  ProductKey product;
  {
    Lookup lookup = RunLookup();
    EXPECT_EQ(lookup.result, 0) << "no InstallDir value";
    EXPECT_EQ(lookup.sku, kUntouched);
  }
  product.SetInstallDir(files.directory());
  {
    Lookup lookup = RunLookup();
    EXPECT_EQ(lookup.result, 0) << "no file";
    EXPECT_EQ(lookup.sku, kUntouched);
  }
}

TEST(ProductSku, InstallDirWithoutTrailingBackslashNamesAFileBesideTheDirectory) {
  ScratchFiles files;
  files.MakeDirectory("Keldrun");
  files.Write("Keldrun/ZAVSESS.TXT", "PRODUCT_SKU=inside\n");
  ProductKey product;
  product.SetInstallDir(files.PathOf("Keldrun"));
  EXPECT_EQ(RunLookup().result, 0);
  files.Write("KeldrunZAVSESS.TXT", "PRODUCT_SKU=beside\n");
  Lookup lookup = RunLookup();
  EXPECT_EQ(lookup.result, 1);
  EXPECT_EQ(lookup.sku, "beside");
}

TEST(ProductSku, InstallDirStoredWithoutTerminatorIsReadUpToItsLength) {
  ScratchFiles files;
  files.Write("ZAVSESS.TXT", "PRODUCT_SKU=05-13-40917\n");
  ProductKey product;
  product.SetInstallDir(files.directory(), false);
  Lookup lookup = RunLookup();
  EXPECT_EQ(lookup.result, 1);
  EXPECT_EQ(lookup.sku, "05-13-40917");
  // A 260-byte value without terminator fills the whole buffer and leaves no room for the name.
  product.SetInstallDir(std::string(260, 'C'), false);
  EXPECT_EQ(RunLookup().result, 0);
}

// An InstallDir whose text is empty names no directory: the file name alone would be a file of
// the current directory, which the product's key does not choose.
TEST(ProductSku, EmptyInstallDirReadsNoFileOfTheCurrentDirectory) {
  ScratchFiles current("current");
  current.Write("ZAVSESS.TXT", "PRODUCT_SKU=current-directory\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(ScratchFiles::HostPath(current.directory()));
  struct Case {
    const char* what;
    std::string value;
    bool withTerminator;
  } cases[] = {
      {"the empty text", "", true},
      {"no bytes at all", "", false},
      {"a NUL and three more characters", std::string("\0abc", 4), true},
      {"a NUL and 259 more bytes", std::string(1, '\0') + std::string(259, 'd'), false},
  };
  ProductKey product;
  for (const Case& c : cases) {
    product.SetInstallDir(c.value, c.withTerminator);
    Lookup lookup = RunLookup();
    EXPECT_EQ(lookup.result, 0) << c.what;
    EXPECT_EQ(lookup.sku, kUntouched) << c.what;
  }
  std::filesystem::current_path(before);
}

// The directory and the file name share one buffer of 260 characters, terminator included.
TEST(ProductSku, PathMustFitTheBufferWithTheFileName) {
  ScratchFiles files;
  const int fileNameChars = 11;  // "ZAVSESS.TXT"
  const int room = 259 - fileNameChars - static_cast<int>(files.directory().size());
  ASSERT_GT(room, 2);
  const std::string fits(static_cast<std::size_t>(room - 1), 'd');  // plus its backslash: 259 characters
  const std::string tooLong(static_cast<std::size_t>(room), 'd');   // 260 characters
  files.MakeDirectory(fits);
  files.Write(fits + "/ZAVSESS.TXT", "PRODUCT_SKU=long\n");
  // The longer path names a real file too: only its length keeps it from being read.
  files.MakeDirectory(tooLong);
  files.Write(tooLong + "/ZAVSESS.TXT", "PRODUCT_SKU=long\n");
  ProductKey product;
  product.SetInstallDir(files.PathOf(fits) + "\\");
  ASSERT_EQ((files.PathOf(fits) + "\\ZAVSESS.TXT").size(), 259u);
  Lookup lookup = RunLookup();
  EXPECT_EQ(lookup.result, 1);
  EXPECT_EQ(lookup.sku, "long");

  product.SetInstallDir(files.PathOf(tooLong) + "\\");
  lookup = RunLookup();
  EXPECT_EQ(lookup.result, 0) << "260 characters";
  EXPECT_EQ(lookup.sku, kUntouched);

  // An InstallDir that fits alone but not with the file name, and names a file with a SKU line.
  files.Write(fits + "/SKULINES", "PRODUCT_SKU=itself\n");
  product.SetInstallDir(files.PathOf(fits) + "\\SKULINES");
  ASSERT_EQ((files.PathOf(fits) + "\\SKULINES").size(), 256u);
  lookup = RunLookup();
  EXPECT_EQ(lookup.result, 0) << "the directory value itself is no file to read";
  EXPECT_EQ(lookup.sku, kUntouched);

  product.SetInstallDir(std::string(300, 'C'));  // longer than the buffer: the query itself fails
  EXPECT_EQ(RunLookup().result, 0);
  // A value longer than the buffer whose text is short and names a file with a SKU line: what a
  // failed query left in the buffer is no path to open.
  files.Write("ZAVSESS.TXT", "PRODUCT_SKU=long\n");
  product.SetInstallDir(files.PathOf("ZAVSESS.TXT") + std::string(1, '\0') + std::string(300, 'p'));
  lookup = RunLookup();
  EXPECT_EQ(lookup.result, 0) << "a value of more than 260 bytes";
  EXPECT_EQ(lookup.sku, kUntouched);
}

// The product's programs may hold the file open for writing meanwhile, sharing reading and
// writing: an open that shares reading alone is refused then (error 32), the lookup's is not.
TEST(ProductSku, FileHeldOpenForWritingByAnotherIsStillRead) {
  ScratchFiles files;
  files.Write("ZAVSESS.TXT", "PRODUCT_SKU=05-13-40917\n");
  ProductKey product;
  product.SetInstallDir(files.directory());
  const std::string path = files.PathOf("ZAVSESS.TXT");
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
  HANDLE sharingReadAlone = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (sharingReadAlone != INVALID_HANDLE_VALUE) CloseHandle(sharingReadAlone);
  EXPECT_EQ(sharingReadAlone, INVALID_HANDLE_VALUE) << "an open sharing reading alone was granted beside a writer";
  Lookup lookup = RunLookup();
  CloseHandle(writer);
  EXPECT_EQ(lookup.result, 1);
  EXPECT_EQ(lookup.sku, "05-13-40917");
}

// The lookup only reads: a missing file stays missing, and one that may not be written is read.
TEST(ProductSku, FileIsOnlyRead) {
  ScratchFiles files;
  ProductKey product;
  product.SetInstallDir(files.directory());
  const std::string hostPath = ScratchFiles::HostPath(files.PathOf("ZAVSESS.TXT"));
  EXPECT_EQ(RunLookup().result, 0);
  EXPECT_FALSE(std::filesystem::exists(hostPath)) << "the lookup created the file";

  files.Write("ZAVSESS.TXT", "PRODUCT_SKU=05-13-40917\n");
  files.SetReadOnly("ZAVSESS.TXT", true);
  Lookup lookup = RunLookup();
  files.SetReadOnly("ZAVSESS.TXT", false);
  EXPECT_EQ(lookup.result, 1) << "a read-only file";
  EXPECT_EQ(lookup.sku, "05-13-40917");
}

}  // namespace

namespace {

// The product's files belong to the administrator who installed them; a standard user may read
// them (the permissions give others reading, not writing).
TEST(ProductSku, StandardUserReadsTheInstalledFile) {
  NeedsLayerHooks("a standard user, its registry call record and failing calls", [&](auto) {
    ScratchFiles files;
    files.Write("ZAVSESS.TXT", "PRODUCT_SKU=05-13-40917\n");
    namespace fs = std::filesystem;
    fs::permissions(ScratchFiles::HostPath(files.PathOf("ZAVSESS.TXT")),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ProductKey product;
    product.SetInstallDir(files.directory());
    testhooks::SetStandardUser(true);
    Lookup lookup = RunLookup();
    testhooks::SetStandardUser(false);
    EXPECT_EQ(lookup.result, 1);
    EXPECT_EQ(lookup.sku, "05-13-40917");
  });
}

void RecordProductKeyOpen(const testhooks::RegistryCallRecord& call, void* context) {
  if (std::strcmp(call.function, "RegOpenKeyExA") == 0 && call.name && lstrcmpiA(call.name, "Software\\Varnholt\\TEV") == 0)
    static_cast<std::vector<DWORD>*>(context)->push_back(call.number);
}

// KEY_READ and nothing more: a standard user is refused more than that beneath HKEY_LOCAL_MACHINE.
TEST(ProductSku, ProductKeyIsOpenedWithKeyReadExactly) {
  NeedsLayerHooks("a standard user, its registry call record and failing calls", [&](auto) {
    ScratchFiles files;
    files.Write("ZAVSESS.TXT", "PRODUCT_SKU=05-13-40917\n");
    ProductKey product;
    product.SetInstallDir(files.directory());
    std::vector<DWORD> access;
    testhooks::SetRegistryCallObserver(RecordProductKeyOpen, &access);
    Lookup lookup = RunLookup();
    testhooks::SetRegistryCallObserver(nullptr, nullptr);
    EXPECT_EQ(lookup.result, 1);
    EXPECT_EQ(access, std::vector<DWORD>{KEY_READ});
  });
}

// Every failing call on the way (key, value, file, each read) gives 0, leaves the destination as
// it was and closes what was opened.
TEST(ProductSku, EveryFailingCallGivesZeroAndClosesWhatWasOpened) {
  NeedsLayerHooks("a standard user, its registry call record and failing calls", [&](auto) {
    ScratchFiles files;
    files.Write("ZAVSESS.TXT", std::string(600, '#') + "\nPRODUCT_SKU=05-13-40917\n");
    ProductKey product;
    product.SetInstallDir(files.directory());
    struct Case {
      const char* function;
      int n;
    } cases[] = {{"RegOpenKeyExA", 1}, {"RegQueryValueExA", 1}, {"CreateFileA", 1}, {"ReadFile", 1}, {"ReadFile", 2}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.function << " " << c.n);
      testhooks::FailCall(c.function, c.n);
      Lookup lookup = RunLookup();
      EXPECT_STREQ(testhooks::LastFailedOpportunity(), c.function);
      testhooks::ClearFaults();
      EXPECT_EQ(lookup.result, 0) << c.function << " " << c.n;
      EXPECT_EQ(lookup.sku, kUntouched) << c.function << " " << c.n;
    }
    Lookup lookup = RunLookup();
    EXPECT_EQ(lookup.result, 1);
    EXPECT_EQ(lookup.sku, "05-13-40917");
  });
}

}  // namespace
