// LoadTypeLib on a .tlb file and on a module, as the platform loads them; natively, the layer's
// reader of the MSFT format refuses damaged bytes without reading beyond them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "product/Identifiers.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchFiles.h"

namespace {

// The type library that widl compiled into the product's build tree.
std::string BuiltTypeLibrary() { return std::string(ZAV_PRODUCT_DIR) + "/ZAVAbout.tlb"; }

struct Wide {
  explicit Wide(const std::string& text) { MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, chars, MAX_PATH); }
  WCHAR chars[MAX_PATH] = {};
};

GUID LibraryIdOf(ITypeLib* library) {
  TLIBATTR* attributes = nullptr;
  GUID guid = {};
  if (SUCCEEDED(library->GetLibAttr(&attributes))) {
    guid = attributes->guid;
    library->ReleaseTLibAttr(attributes);
  }
  return guid;
}

TEST(TypeLibFile, FileAndModuleResourceGiveTheSameLibrary) {
  ITypeLib* fromFile = nullptr;
  ITypeLib* fromModule = nullptr;
  ASSERT_HR(LoadTypeLib(Wide(WindowsPath(BuiltTypeLibrary())).chars, &fromFile), S_OK) << BuiltTypeLibrary();
  ASSERT_HR(LoadTypeLib(Wide(ProductDllPath()).chars, &fromModule), S_OK);
  EXPECT_TRUE(IsEqualGUID(LibraryIdOf(fromFile), LIBID_ZAVABOUTLib));
  EXPECT_TRUE(IsEqualGUID(LibraryIdOf(fromModule), LIBID_ZAVABOUTLib));
  EXPECT_EQ(fromFile->GetTypeInfoCount(), fromModule->GetTypeInfoCount());
  fromFile->Release();
  fromModule->Release();
}

TEST(TypeLibFile, MissingFileCannotBeLoaded) {
  ScratchFiles files;
  ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
  HRESULT hr = LoadTypeLib(Wide(files.PathOf("absent.tlb")).chars, &library);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(library, nullptr);
}

TEST(TypeLibFile, DamagedBytesAreRefusedWithinTheirLength) {
  NeedsLayerHooks("its own type-library reader, held to refuse damaged files", [&](auto) {
    std::ifstream file(BuiltTypeLibrary(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0x200u);
    ScratchFiles files;
    int loaded = 0;
    for (std::size_t length = 0; length < bytes.size(); length += 3) {
      files.Write("cut.tlb", bytes.substr(0, length));
      ITypeLib* library = nullptr;
      HRESULT hr = LoadTypeLib(Wide(files.PathOf("cut.tlb")).chars, &library);
      if (SUCCEEDED(hr)) {
        ++loaded;  // only the trailing custom data, which the reader does not need, was cut
        EXPECT_EQ(library->GetTypeInfoCount(), 2u) << "length " << length;
        library->Release();
      } else {
        EXPECT_EQ(library, nullptr) << "length " << length;
      }
    }
    EXPECT_LT(loaded, 100) << "most cuts lose something the library needs";
    // A flipped kind byte makes a type the reader does not know.
    // The first type's record follows the header, the type offsets and the 15-entry segment directory.
    std::size_t firstType = 0x54 + 4 * static_cast<unsigned char>(bytes[0x20]) + 15 * 16;
    std::string changed = bytes;
    changed[firstType] = 0x07;  // its kind: an alias
    files.Write("kind.tlb", changed);
    ITypeLib* library = nullptr;
    EXPECT_HR(LoadTypeLib(Wide(files.PathOf("kind.tlb")).chars, &library), TYPE_E_UNSUPFORMAT);
  });
}

}  // namespace
