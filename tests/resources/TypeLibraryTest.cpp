// The type library ZAVABOUTLib as the DLL carries it, and what its registration writes.
#include <gtest/gtest.h>

#include <string>

#include "product/Identifiers.h"
#include "module/OleAut.h"
#include "support/HResult.h"
#include "support/LoadedLibrary.h"
#include "support/TypeLibRegistration.h"

namespace {

// Keeps the low byte of each character, which is enough for the ASCII names compared here. A null
// BSTR gives an empty string, so missing documentation fails a comparison and does not crash.
std::string Narrow(BSTR text) {
  std::string narrow;
  for (UINT i = 0; text && text[i]; ++i) narrow.push_back(static_cast<char>(text[i]));
  return narrow;
}

// Reads the key's default value when no name is given, else the named one. A key that cannot be
// opened and a value that cannot be read give different markers, so a failed comparison tells
// which it was.
std::string DefaultValue(const std::string& key, const char* name = nullptr) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  char buffer[MAX_PATH] = {};
  // Holding back one byte keeps a zero at the end of the buffer, since a registry string may be
  // stored without its terminator.
  DWORD bytes = sizeof(buffer) - 1;
  LONG rc = RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

class TypeLibraryTest : public testing::Test {
 protected:
  // Loading by full path reads the library without registering it, so these tests need no registry
  // entries. A fatal failure here skips the test body, but TearDown still runs and must accept a
  // null library.
  void SetUp() override {
    HRESULT hr = LoadTypeLib(ProductDllPathWide().text, &library_);
    ASSERT_HR(hr, S_OK) << std::hex << hr;
  }
  void TearDown() override {
    if (library_) library_->Release();
  }
  // MEMBERID_NIL asks for the type's own documentation and not a member's. The context starts at 7
  // so that the expected 0 must have been written by the call. A fatal failure leaves this helper
  // alone; the calling test goes on.
  void ExpectDocumentation(ITypeInfo* info, const char* name, const char* docString) {
    BSTR nameText = nullptr;
    BSTR docText = nullptr;
    DWORD context = 7;
    ASSERT_HR(info->GetDocumentation(MEMBERID_NIL, &nameText, &docText, &context, nullptr), S_OK);
    EXPECT_EQ(Narrow(nameText), name);
    EXPECT_EQ(Narrow(docText), docString);
    EXPECT_EQ(context, 0u);
    SysFreeString(nameText);
    SysFreeString(docText);
  }

  ITypeLib* library_ = nullptr;
};

TEST_F(TypeLibraryTest, LibraryAttributes) {
  TLIBATTR* attributes = nullptr;
  ASSERT_HR(library_->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_ZAVABOUTLib));
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  EXPECT_EQ(attributes->lcid, 0u);
  EXPECT_EQ(attributes->syskind, kTypeLibSysKind);
  // The masked flag marks a library that exists on disk and is no attribute of the library's own,
  // so the remaining bits must be zero.
  EXPECT_EQ(attributes->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0) << "no flags of its own";
  library_->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  // A non-null start value shows that the call itself stores null for the absent help file, which
  // also means there is nothing to free.
  BSTR helpFile = reinterpret_cast<BSTR>(1);
  DWORD context = 7;
  // Index -1 selects the library itself and not one of its types.
  ASSERT_HR(library_->GetDocumentation(-1, &name, &doc, &context, &helpFile), S_OK);
  EXPECT_EQ(Narrow(name), "ZAVABOUTLib");
  EXPECT_EQ(Narrow(doc), "ZAVAbout 1.0 Type Library");
  EXPECT_EQ(helpFile, nullptr);
  EXPECT_EQ(context, 0u);
  SysFreeString(name);
  SysFreeString(doc);
  // The two are the class and its interface.
  EXPECT_EQ(library_->GetTypeInfoCount(), 2u);
}

TEST_F(TypeLibraryTest, CreatableClassWithTheDualInterfaceAsDefault) {
  ITypeInfo* coclass = nullptr;
  ASSERT_HR(library_->GetTypeInfoOfGuid(CLSID_ZAVExtension, &coclass), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_HR(coclass->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
  // Compared for equality and not as a bit test, so a further flag such as hidden or licensed
  // would fail too.
  EXPECT_EQ(attributes->wTypeFlags, TYPEFLAG_FCANCREATE);
  EXPECT_EQ(attributes->cImplTypes, 1);
  EXPECT_EQ(attributes->wMajorVerNum, 0);
  // The attributes must go back to the type info that supplied them, and before the pointer is
  // reused for the interface below.
  coclass->ReleaseTypeAttr(attributes);
  ExpectDocumentation(coclass, "ZAVExtension", "ZAVExtension Class");

  INT flags = 0;
  HREFTYPE reference = 0;
  ASSERT_HR(coclass->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
  // The class refers to its interface by a handle that has meaning for this type info alone, so it
  // is resolved through the same object.
  ASSERT_HR(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
  ITypeInfo* interfaceInfo = nullptr;
  ASSERT_HR(coclass->GetRefTypeInfo(reference, &interfaceInfo), S_OK);
  ASSERT_HR(interfaceInfo->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IZAVExtension));
  // A dual interface is described by its dispatch side unless the vtable side is asked for.
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  interfaceInfo->ReleaseTypeAttr(attributes);
  ExpectDocumentation(interfaceInfo, "IZAVExtension", "IZAVExtension Interface");
  interfaceInfo->Release();
  coclass->Release();
}

TEST_F(TypeLibraryTest, DualInterfaceFunctionsAreIDispatchs) {
  ITypeInfo* info = nullptr;
  ASSERT_HR(library_->GetTypeInfoOfGuid(IID_IZAVExtension, &info), S_OK);
  // The ids run in two groups, one for IUnknown's three methods and one for IDispatch's four, in
  // vtable order. The parameter counts leave out the object pointer, so AddRef has 0.
  const struct {
    const char* name;
    MEMBERID id;
    SHORT parameters;
  } kFunctions[] = {{"QueryInterface", 0x60000000, 2}, {"AddRef", 0x60000001, 0},      {"Release", 0x60000002, 0},
                    {"GetTypeInfoCount", 0x60010000, 1}, {"GetTypeInfo", 0x60010001, 3}, {"GetIDsOfNames", 0x60010002, 5},
                    {"Invoke", 0x60010003, 8}};
  for (UINT i = 0; i < 7; ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_HR(info->GetFuncDesc(i, &function), S_OK);
    EXPECT_EQ(function->memid, kFunctions[i].id) << i;
    EXPECT_EQ(function->cParams, kFunctions[i].parameters) << i;
    EXPECT_EQ(function->funckind, FUNC_DISPATCH) << i;
    // The offset is in bytes and depends on the pointer size: Invoke, at index 6, is at 24 in a
    // 32-bit build and 48 in a 64-bit one.
    EXPECT_EQ(function->oVft, static_cast<SHORT>(i * sizeof(void*))) << i;
    BSTR name = nullptr;
    ASSERT_HR(info->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Narrow(name), kFunctions[i].name);
    SysFreeString(name);
    info->ReleaseFuncDesc(function);
  }
  // Index 7 is the first one past the seven inherited functions, which proves that the interface
  // adds none of its own.
  FUNCDESC* beyond = reinterpret_cast<FUNCDESC*>(1);
  EXPECT_HR(info->GetFuncDesc(7, &beyond), TYPE_E_ELEMENTNOTFOUND);
  ITypeInfo* missing = reinterpret_cast<ITypeInfo*>(1);
  GUID other = IID_IZAVExtension;
  // One changed field is enough to make an identifier the library does not contain.
  other.Data1 = 5;
  EXPECT_HR(library_->GetTypeInfoOfGuid(other, &missing), TYPE_E_ELEMENTNOTFOUND);
  info->Release();
}

TEST_F(TypeLibraryTest, RegistrationWritesTheLibraryAndItsInterfaceAndUnregistrationRemovesThem) {
  const std::string version = TypeLibKeyName() + "\\1.0";
  const std::string interfaceKey = "Interface\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}";
  {
    // The registration is checked while this object lives. The checks after the block expect its
    // destructor to have removed the keys.
    RegisteredTypeLib registration;
    EXPECT_EQ(DefaultValue(version), "ZAVAbout 1.0 Type Library");
    EXPECT_EQ(DefaultValue(version + "\\0\\" + kTypeLibPlatformKey), ProductDllPath());
    // The value is LIBFLAG_FHASDISKIMAGE, the same bit that LibraryAttributes masks out.
    EXPECT_EQ(DefaultValue(version + "\\FLAGS"), "8");
    // Cuts the path before its last backslash, so C:\Dir\x.dll would give C:\Dir.
    std::string directory = ProductDllPath().substr(0, ProductDllPath().find_last_of('\\'));
    EXPECT_EQ(DefaultValue(version + "\\HELPDIR"), directory);
    EXPECT_EQ(DefaultValue(interfaceKey), "IZAVExtension");
    EXPECT_EQ(DefaultValue(interfaceKey + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(DefaultValue(interfaceKey + "\\TypeLib"), "{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}");
    EXPECT_EQ(DefaultValue(interfaceKey + "\\TypeLib", "Version"), "1.0");

    ITypeLib* registered = nullptr;
    EXPECT_HR(LoadRegTypeLib(LIBID_ZAVABOUTLib, 1, 0, 0x0407, &registered), S_OK) << "any locale finds locale 0";
    if (registered) registered->Release();
    // A lookup accepts a registered minor version equal to or above the one asked for, and needs
    // the same major version. With 1.0 registered, both 1.1 and 2.0 must fail.
    EXPECT_HR(LoadRegTypeLib(LIBID_ZAVABOUTLib, 1, 1, 0, &registered), TYPE_E_LIBNOTREGISTERED);
    EXPECT_HR(LoadRegTypeLib(LIBID_ZAVABOUTLib, 2, 0, 0, &registered), TYPE_E_LIBNOTREGISTERED);
  }
  EXPECT_EQ(DefaultValue(TypeLibKeyName()), "<missing>");
  EXPECT_EQ(DefaultValue(interfaceKey), "<missing>");
  EXPECT_TRUE(FAILED(UnRegisterTypeLib(LIBID_ZAVABOUTLib, 1, 0, 0, kTypeLibSysKind))) << "nothing left to remove";
}

}  // namespace
