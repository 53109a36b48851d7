// Type libraries of the native layer: the MSFT reader, ITypeLib and ITypeInfo over what it read,
// and the registration of libraries under HKCR\TypeLib and HKCR\Interface.
#include "typelib.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../testhooks.h"
#include "kernel.h"
#include "layer.h"
#include "modules.h"
#include "registry.h"

extern "C" const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_ITypeInfo2 = {0x00020412, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

const GUID kStdOleLibId = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The proxies of automation interfaces: dual or oleautomation, and pure dispinterfaces.
const char kOleAutomationProxy[] = "{00020424-0000-0000-C000-000000000046}";
const char kDispatchProxy[] = "{00020420-0000-0000-C000-000000000046}";

typedef std::u16string Text;

struct ParameterModel {
  Text name;
  VARTYPE vt;
};

struct FunctionModel {
  MEMBERID memid;
  Text name;
  VARTYPE result;
  std::vector<ParameterModel> parameters;
};

struct ImplTypeModel {
  HREFTYPE reference;
  INT flags;
};

struct TypeModel {
  TYPEKIND kind = TKIND_MAX;
  GUID guid = {};
  Text name;
  Text docString;
  DWORD helpContext = 0;
  WORD flags = 0;
  WORD majorVersion = 0;
  WORD minorVersion = 0;
  WORD alignment = 0;
  WORD vtableSize = 0;
  ULONG instanceSize = 0;
  HREFTYPE reference = 0;  // the type's own hreftype: its offset in the type-info table
  std::vector<ImplTypeModel> implTypes;
  std::vector<FunctionModel> functions;
};

// An imported type, known by its GUID (the hreftype is its import record's offset plus 1).
struct ImportModel {
  HREFTYPE reference;
  GUID guid;
  GUID library;
};

struct LibraryModel {
  GUID guid = {};
  LCID lcid = 0;
  SYSKIND syskind = SYS_WIN32;
  WORD majorVersion = 0;
  WORD minorVersion = 0;
  WORD flags = 0;
  Text name;
  Text docString;
  Text helpFile;
  DWORD helpContext = 0;
  std::vector<TypeModel> types;
  std::vector<ImportModel> imports;
};

// IUnknown and IDispatch as stdole2 describes them: the functions of every dual dispinterface.
const FunctionModel kDispatchFunctions[] = {
    {0x60000000, u"QueryInterface", VT_VOID, {{u"riid", VT_PTR}, {u"ppvObj", VT_PTR}}},
    {0x60000001, u"AddRef", VT_UI4, {}},
    {0x60000002, u"Release", VT_UI4, {}},
    {0x60010000, u"GetTypeInfoCount", VT_VOID, {{u"pctinfo", VT_PTR}}},
    {0x60010001, u"GetTypeInfo", VT_VOID, {{u"itinfo", VT_UINT}, {u"lcid", VT_UI4}, {u"pptinfo", VT_PTR}}},
    {0x60010002,
     u"GetIDsOfNames",
     VT_VOID,
     {{u"riid", VT_PTR}, {u"rgszNames", VT_PTR}, {u"cNames", VT_UINT}, {u"lcid", VT_UI4}, {u"rgdispid", VT_PTR}}},
    {0x60010003,
     u"Invoke",
     VT_VOID,
     {{u"dispidMember", VT_I4},
      {u"riid", VT_PTR},
      {u"lcid", VT_UI4},
      {u"wFlags", VT_UI2},
      {u"pdispparams", VT_PTR},
      {u"pvarResult", VT_PTR},
      {u"pexcepinfo", VT_PTR},
      {u"puArgErr", VT_PTR}}},
};

// ---- The MSFT reader.

// The functions the reader gives a dual dispinterface are right only for a base that is
// stdole2's IDispatch.
bool DerivesFromStdOleDispatch(const LibraryModel& library, const TypeModel& type) {
  for (const ImportModel& import : library.imports) {
    if (import.reference == type.implTypes[0].reference)
      return IsEqualGUID(import.guid, IID_IDispatch) && IsEqualGUID(import.library, kStdOleLibId);
  }
  return false;
}

class MsftReader {
 public:
  explicit MsftReader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}

  HRESULT Read(LibraryModel& library);

 private:
  enum Segment { kTypeInfos, kImpInfo, kImpFiles, kRefTab, kGuidHash, kGuids, kNameHash, kNames, kStrings };
  struct SegmentEntry {
    LONG offset;
    LONG length;
  };

  bool Int(std::size_t at, LONG& value) const {
    if (at + 4 > bytes_.size()) return false;
    value = static_cast<LONG>(bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) |
                              (static_cast<DWORD>(bytes_[at + 3]) << 24));
    return true;
  }
  LONG IntAt(std::size_t at) {
    LONG value = 0;
    if (!Int(at, value)) ok_ = false;
    return value;
  }
  WORD WordAt(std::size_t at) {
    if (at + 2 > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<WORD>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  std::size_t SegmentStart(Segment segment, LONG offset) {
    const SegmentEntry& entry = segments_[segment];
    if (entry.offset < 0 || offset < 0 || offset >= entry.length) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(entry.offset) + static_cast<std::size_t>(offset);
  }
  GUID GuidAt(LONG offset) {
    GUID guid = {};
    std::size_t at = SegmentStart(kGuids, offset);
    if (!ok_ || at + 16 > bytes_.size()) {
      ok_ = false;
      return guid;
    }
    std::memcpy(&guid, &bytes_[at], 16);
    return guid;
  }
  // Names: hreftype, hash link, then a length byte (with the hash above it) and the characters.
  Text NameAt(LONG offset) {
    if (offset < 0) return Text();
    std::size_t at = SegmentStart(kNames, offset);
    LONG length = IntAt(at + 8) & 0xFF;
    return Characters(at + 12, static_cast<std::size_t>(length));
  }
  // Strings: a 16-bit length, then the characters.
  Text StringAt(LONG offset) {
    if (offset < 0) return Text();
    std::size_t at = SegmentStart(kStrings, offset);
    WORD length = WordAt(at);
    return Characters(at + 2, length);
  }
  Text Characters(std::size_t at, std::size_t length) {
    if (!ok_ || at + length > bytes_.size()) {
      ok_ = false;
      return Text();
    }
    Text text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(bytes_[at + i]));
    return text;
  }
  void ReadType(std::size_t at, LONG reference, TypeModel& type);
  void ReadImport(LONG offset, ImportModel& import);

  const std::vector<BYTE>& bytes_;
  SegmentEntry segments_[15] = {};
  bool ok_ = true;
};

HRESULT MsftReader::Read(LibraryModel& library) {
  if (bytes_.size() < 0x54 || std::memcmp(bytes_.data(), "MSFT", 4) != 0) return TYPE_E_UNSUPFORMAT;
  LONG varFlags = IntAt(0x14);
  LONG version = IntAt(0x18);
  LONG typeCount = IntAt(0x20);
  std::size_t offsets = 0x54 + ((varFlags & 0x100) ? 4 : 0);  // a help-string DLL adds one field
  std::size_t directory = offsets + 4 * static_cast<std::size_t>(typeCount < 0 ? 0 : typeCount);
  for (int i = 0; i < 15; ++i) {
    segments_[i].offset = IntAt(directory + 16 * static_cast<std::size_t>(i));
    segments_[i].length = IntAt(directory + 16 * static_cast<std::size_t>(i) + 4);
  }
  if (!ok_ || typeCount < 0 || typeCount > 0xFFFF) return TYPE_E_INVDATAREAD;

  library.guid = GuidAt(IntAt(0x08));
  library.lcid = static_cast<LCID>(IntAt(0x0C));
  library.syskind = static_cast<SYSKIND>(varFlags & 0xF);
  library.majorVersion = static_cast<WORD>(version & 0xFFFF);
  library.minorVersion = static_cast<WORD>((version >> 16) & 0xFFFF);
  library.flags = static_cast<WORD>(IntAt(0x1C));
  library.docString = StringAt(IntAt(0x24));
  library.helpContext = static_cast<DWORD>(IntAt(0x2C));
  library.name = NameAt(IntAt(0x38));
  library.helpFile = StringAt(IntAt(0x3C));

  for (LONG i = 0; i < typeCount && ok_; ++i) {
    LONG reference = IntAt(offsets + 4 * static_cast<std::size_t>(i));
    TypeModel type;
    ReadType(SegmentStart(kTypeInfos, reference), reference, type);
    library.types.push_back(type);
  }
  for (LONG offset = 0; ok_ && offset + 12 <= segments_[kImpInfo].length; offset += 12) {
    ImportModel import;
    ReadImport(offset, import);
    library.imports.push_back(import);
  }
  if (!ok_) return TYPE_E_INVDATAREAD;
  for (const TypeModel& type : library.types) {
    if (type.kind == TKIND_MAX) return TYPE_E_UNSUPFORMAT;
    if (type.kind == TKIND_DISPATCH && !DerivesFromStdOleDispatch(library, type)) return TYPE_E_UNSUPFORMAT;
  }
  return S_OK;
}

void MsftReader::ReadType(std::size_t at, LONG reference, TypeModel& type) {
  LONG kind = IntAt(at);
  LONG elements = IntAt(at + 0x18);
  LONG version = IntAt(at + 0x38);
  LONG sizes = IntAt(at + 0x4C);
  if (!ok_) return;
  type.reference = static_cast<HREFTYPE>(reference);
  type.alignment = static_cast<WORD>((kind >> 11) & 0x1F);
  type.guid = GuidAt(IntAt(at + 0x2C));
  type.flags = static_cast<WORD>(IntAt(at + 0x30));
  type.name = NameAt(IntAt(at + 0x34));
  type.majorVersion = static_cast<WORD>(version & 0xFFFF);
  type.minorVersion = static_cast<WORD>((version >> 16) & 0xFFFF);
  type.docString = StringAt(IntAt(at + 0x3C));
  type.helpContext = static_cast<DWORD>(IntAt(at + 0x44));
  type.instanceSize = static_cast<ULONG>(IntAt(at + 0x50));
  WORD implTypes = static_cast<WORD>(sizes & 0xFFFF);
  LONG base = IntAt(at + 0x54);
  // A type of its own functions or variables is beyond this reader: such a library is refused.
  if ((elements & 0xFFFF) != 0 || (elements >> 16) != 0) return;
  switch (kind & 0xF) {
    case TKIND_COCLASS:
      // The implemented interfaces are a chain of reference records.
      for (LONG record = base; implTypes > 0 && record != -1 && ok_; --implTypes) {
        std::size_t row = SegmentStart(kRefTab, record);
        type.implTypes.push_back({static_cast<HREFTYPE>(IntAt(row)), static_cast<INT>(IntAt(row + 4))});
        record = IntAt(row + 12);
      }
      type.kind = TKIND_COCLASS;
      break;
    case TKIND_DISPATCH:
      // Only a dual dispinterface over IDispatch: its functions are those of IDispatch.
      if (!(type.flags & TYPEFLAG_FDUAL)) return;
      type.implTypes.push_back({static_cast<HREFTYPE>(base), 0});
      type.functions.assign(std::begin(kDispatchFunctions), std::end(kDispatchFunctions));
      type.vtableSize = static_cast<WORD>(type.functions.size() * sizeof(void*));
      type.kind = TKIND_DISPATCH;
      break;
    default:
      return;
  }
}

void MsftReader::ReadImport(LONG offset, ImportModel& import) {
  std::size_t at = SegmentStart(kImpInfo, offset);
  LONG flags = IntAt(at);
  LONG file = IntAt(at + 4);
  LONG guid = IntAt(at + 8);
  if (!ok_) return;
  import.reference = static_cast<HREFTYPE>(offset + 1);
  // Flag 1 of the third byte: the record names its type by GUID rather than by index.
  if (((flags >> 16) & 1) == 0) {
    ok_ = false;
    return;
  }
  import.guid = GuidAt(guid);
  import.library = GuidAt(IntAt(SegmentStart(kImpFiles, file)));
}

// ---- Text helpers.

BSTR Allocate(const Text& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
}

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameName(const Text& a, const OLECHAR* b) {
  if (!b) return false;
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (!b[i] || Fold(a[i]) != Fold(static_cast<char16_t>(b[i]))) return false;
  }
  return b[i] == 0;
}

std::string Ansi(const OLECHAR* text) {
  if (!text) return std::string();
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], bytes, nullptr, nullptr);
  ansi.resize(std::strlen(ansi.c_str()));
  return ansi;
}

std::string Ansi(const Text& text) { return Ansi(reinterpret_cast<const OLECHAR*>(text.c_str())); }

std::string GuidText(REFGUID guid) {
  WCHAR wide[40];
  StringFromGUID2(guid, wide, 40);
  return Ansi(wide);
}

// Fills whichever documentation outputs were asked for; E_OUTOFMEMORY leaves none allocated.
HRESULT Document(const Text& name, const Text& docString, DWORD context, const Text& helpFile, BSTR* nameOut,
                 BSTR* docOut, DWORD* contextOut, BSTR* fileOut) {
  BSTR* outs[] = {nameOut, docOut, fileOut};
  const Text* texts[] = {&name, &docString, &helpFile};
  for (BSTR* out : outs) {
    if (out) *out = nullptr;
  }
  for (int i = 0; i < 3; ++i) {
    if (!outs[i] || (i > 0 && texts[i]->empty())) continue;
    *outs[i] = Allocate(*texts[i]);
    if (!*outs[i]) {
      for (BSTR* out : outs) {
        if (out) {
          SysFreeString(*out);
          *out = nullptr;
        }
      }
      return E_OUTOFMEMORY;
    }
  }
  if (contextOut) *contextOut = context;
  return S_OK;
}

// ---- ITypeLib and ITypeInfo.

class TypeLib;

class TypeInfo final : public ITypeInfo {
 public:
  TypeInfo(TypeLib* library, UINT index) : library_(library), index_(index) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeAttr(TYPEATTR** attributes) override;
  STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** function) override;
  STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override;
  STDMETHODIMP GetImplTypeFlags(UINT index, INT* flags) override;
  STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memberIds) override;
  STDMETHODIMP Invoke(PVOID instance, MEMBERID memberId, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;
  STDMETHODIMP GetDocumentation(MEMBERID memberId, BSTR* name, BSTR* docString, DWORD* helpContext,
                                BSTR* helpFile) override;
  STDMETHODIMP GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) override;
  STDMETHODIMP GetContainingTypeLib(ITypeLib** typeLib, UINT* index) override;
  STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* attributes) override;
  STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* function) override;

 private:
  const TypeModel& Model() const;
  const FunctionModel* FindFunction(MEMBERID memberId) const;

  TypeLib* library_;
  UINT index_;
  std::atomic<LONG> refs_{0};
};

class TypeLib final : public ITypeLib {
 public:
  explicit TypeLib(LibraryModel model) : model_(std::move(model)) {
    for (UINT i = 0; i < model_.types.size(); ++i) infos_.push_back(std::make_unique<TypeInfo>(this, i));
  }

  const LibraryModel& model() const { return model_; }
  TypeInfo* Info(UINT index) { return infos_[index].get(); }
  // The type whose hreftype this is, or -1.
  int IndexOf(HREFTYPE reference) const {
    for (std::size_t i = 0; i < model_.types.size(); ++i) {
      if (model_.types[i].reference == reference) return static_cast<int>(i);
    }
    return -1;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITypeLib)) return E_NOINTERFACE;
    *out = static_cast<ITypeLib*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG count = --refs_;
    if (count == 0) {
      --native::Counters().heapBlocks;
      delete this;
    }
    return static_cast<ULONG>(count);
  }
  STDMETHODIMP_(UINT) GetTypeInfoCount() override { return static_cast<UINT>(model_.types.size()); }
  STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** typeInfo) override {
    if (!typeInfo) return E_INVALIDARG;
    *typeInfo = nullptr;
    if (index >= model_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *typeInfo = Info(index);
    (*typeInfo)->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= model_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = model_.types[index].kind;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** typeInfo) override {
    if (!typeInfo) return E_INVALIDARG;
    for (UINT i = 0; i < model_.types.size(); ++i) {
      if (IsEqualGUID(model_.types[i].guid, guid)) return GetTypeInfo(i, typeInfo);
    }
    return TYPE_E_ELEMENTNOTFOUND;  // *typeInfo untouched, as the platform leaves it
  }
  STDMETHODIMP GetLibAttr(TLIBATTR** attributes) override {
    if (!attributes) return E_INVALIDARG;
    *attributes = nullptr;
    if (native::AllocationFails("GetLibAttr")) return E_OUTOFMEMORY;
    TLIBATTR* attr = new TLIBATTR{model_.guid,         model_.lcid,         model_.syskind,
                                  model_.majorVersion, model_.minorVersion, static_cast<WORD>(model_.flags | LIBFLAG_FHASDISKIMAGE)};
    ++native::Counters().heapBlocks;
    *attributes = attr;
    return S_OK;
  }
  STDMETHODIMP GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
    if (index == -1)
      return Document(model_.name, model_.docString, model_.helpContext, model_.helpFile, name, docString,
                      helpContext, helpFile);
    if (index < 0 || static_cast<std::size_t>(index) >= model_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    return Info(static_cast<UINT>(index))->GetDocumentation(MEMBERID_NIL, name, docString, helpContext, helpFile);
  }
  STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* attributes) override {
    if (!attributes) return;
    --native::Counters().heapBlocks;
    delete attributes;
  }

 private:
  LibraryModel model_;
  std::vector<std::unique_ptr<TypeInfo>> infos_;
  std::atomic<LONG> refs_{0};
};

const TypeModel& TypeInfo::Model() const { return library_->model().types[index_]; }

const FunctionModel* TypeInfo::FindFunction(MEMBERID memberId) const {
  for (const FunctionModel& function : Model().functions) {
    if (function.memid == memberId) return &function;
  }
  return nullptr;
}

STDMETHODIMP TypeInfo::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // ITypeInfo2 is not offered: the layer models only the methods of ITypeInfo.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITypeInfo)) return E_NOINTERFACE;
  *out = static_cast<ITypeInfo*>(this);
  AddRef();
  return S_OK;
}

// A type information that is referenced holds its library.
STDMETHODIMP_(ULONG) TypeInfo::AddRef() {
  LONG count = ++refs_;
  if (count == 1) library_->AddRef();
  return static_cast<ULONG>(count);
}

STDMETHODIMP_(ULONG) TypeInfo::Release() {
  LONG count = --refs_;
  if (count == 0) library_->Release();
  return static_cast<ULONG>(count);
}

STDMETHODIMP TypeInfo::GetTypeAttr(TYPEATTR** attributes) {
  if (!attributes) return E_INVALIDARG;
  *attributes = nullptr;
  if (native::AllocationFails("GetTypeAttr")) return E_OUTOFMEMORY;
  const TypeModel& type = Model();
  TYPEATTR* attr = new TYPEATTR{};
  ++native::Counters().heapBlocks;
  attr->guid = type.guid;
  attr->lcid = library_->model().lcid;
  attr->memidConstructor = MEMBERID_NIL;
  attr->memidDestructor = MEMBERID_NIL;
  attr->cbSizeInstance = type.instanceSize;
  attr->typekind = type.kind;
  attr->cFuncs = static_cast<WORD>(type.functions.size());
  attr->cImplTypes = static_cast<WORD>(type.implTypes.size());
  attr->cbSizeVft = type.vtableSize;
  attr->cbAlignment = type.alignment;
  attr->wTypeFlags = type.flags;
  attr->wMajorVerNum = type.majorVersion;
  attr->wMinorVerNum = type.minorVersion;
  *attributes = attr;
  return S_OK;
}

STDMETHODIMP_(void) TypeInfo::ReleaseTypeAttr(TYPEATTR* attributes) {
  if (!attributes) return;
  --native::Counters().heapBlocks;
  delete attributes;
}

STDMETHODIMP TypeInfo::GetFuncDesc(UINT index, FUNCDESC** function) {
  if (!function) return E_INVALIDARG;
  *function = nullptr;
  const TypeModel& type = Model();
  if (index >= type.functions.size()) return TYPE_E_ELEMENTNOTFOUND;
  if (native::AllocationFails("GetFuncDesc")) return E_OUTOFMEMORY;
  const FunctionModel& model = type.functions[index];
  FUNCDESC* desc = new FUNCDESC{};
  ++native::Counters().heapBlocks;
  desc->memid = model.memid;
  desc->funckind = FUNC_DISPATCH;
  desc->invkind = INVOKE_FUNC;
  desc->callconv = CC_STDCALL;
  desc->cParams = static_cast<SHORT>(model.parameters.size());
  desc->oVft = static_cast<SHORT>(index * sizeof(void*));
  desc->elemdescFunc.tdesc.vt = model.result;
  desc->wFuncFlags = FUNCFLAG_FRESTRICTED;
  if (!model.parameters.empty()) {
    desc->lprgelemdescParam = new ELEMDESC[model.parameters.size()]();
    for (std::size_t i = 0; i < model.parameters.size(); ++i) desc->lprgelemdescParam[i].tdesc.vt = model.parameters[i].vt;
  }
  *function = desc;
  return S_OK;
}

STDMETHODIMP_(void) TypeInfo::ReleaseFuncDesc(FUNCDESC* function) {
  if (!function) return;
  --native::Counters().heapBlocks;
  delete[] function->lprgelemdescParam;
  delete function;
}

STDMETHODIMP TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* reference) {
  if (!reference) return E_INVALIDARG;
  if (index >= Model().implTypes.size()) return TYPE_E_ELEMENTNOTFOUND;
  *reference = Model().implTypes[index].reference;
  return S_OK;
}

STDMETHODIMP TypeInfo::GetImplTypeFlags(UINT index, INT* flags) {
  if (!flags) return E_INVALIDARG;
  if (index >= Model().implTypes.size()) return TYPE_E_ELEMENTNOTFOUND;
  *flags = Model().implTypes[index].flags;
  return S_OK;
}

// The first name is a member, the others that member's parameters (their index is the id). An
// unknown name makes its slot DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
STDMETHODIMP TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memberIds) {
  if (!names || !memberIds || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) memberIds[i] = DISPID_UNKNOWN;
  const FunctionModel* member = nullptr;
  for (const FunctionModel& function : Model().functions) {
    if (SameName(function.name, names[0])) member = &function;
  }
  if (!member) return DISP_E_UNKNOWNNAME;
  memberIds[0] = member->memid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < count; ++i) {
    for (std::size_t p = 0; p < member->parameters.size(); ++p) {
      if (SameName(member->parameters[p].name, names[i])) memberIds[i] = static_cast<MEMBERID>(p);
    }
    if (memberIds[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// Every function the layer models is restricted, and a restricted member is not found by
// Invoke, as the platform answers for the IDispatch members of a dual interface.
STDMETHODIMP TypeInfo::Invoke(PVOID instance, MEMBERID memberId, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  if (!instance) return E_INVALIDARG;
  return DISP_E_MEMBERNOTFOUND;
}

STDMETHODIMP TypeInfo::GetDocumentation(MEMBERID memberId, BSTR* name, BSTR* docString, DWORD* helpContext,
                                        BSTR* helpFile) {
  const TypeModel& type = Model();
  const Text& file = library_->model().helpFile;
  if (memberId == MEMBERID_NIL)
    return Document(type.name, type.docString, type.helpContext, file, name, docString, helpContext, helpFile);
  const FunctionModel* function = FindFunction(memberId);
  if (!function) return TYPE_E_ELEMENTNOTFOUND;
  return Document(function->name, Text(), 0, file, name, docString, helpContext, helpFile);
}

STDMETHODIMP TypeInfo::GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) {
  if (!typeInfo) return E_INVALIDARG;
  *typeInfo = nullptr;
  int index = library_->IndexOf(reference);
  if (index >= 0) return library_->GetTypeInfo(static_cast<UINT>(index), typeInfo);
  // Imported types (IDispatch from stdole2) are known by GUID only: the layer loads no other library.
  for (const ImportModel& import : library_->model().imports) {
    if (import.reference == reference) return TYPE_E_CANTLOADLIBRARY;
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP TypeInfo::GetContainingTypeLib(ITypeLib** typeLib, UINT* index) {
  if (typeLib) {
    *typeLib = library_;
    library_->AddRef();
  }
  if (index) *index = index_;
  return S_OK;
}

// ---- Loading.

// TYPELIB resource 1 of a module of the layer, else the bytes of a file.
bool ReadLibraryBytes(const std::string& fileName, std::vector<BYTE>& bytes) {
  HMODULE module = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module) {
    DWORD size = 0;
    const BYTE* data = native::ResourceData(module, MAKEINTRESOURCEA(1), "TYPELIB", &size);
    if (data) bytes.assign(data, data + size);
    FreeLibrary(module);
    return data != nullptr;
  }
  std::ifstream file(testhooks::NativePathFromWindows(fileName.c_str()), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// Opens HKCR\<path> for reading; null when it is missing.
HKEY OpenClassesKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

bool ReadDefaultValue(const std::string& path, std::string& value) {
  HKEY key = OpenClassesKey(path);
  if (!key) return false;
  char buffer[MAX_PATH * 2] = {};
  DWORD bytes = sizeof(buffer) - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  buffer[bytes] = '\0';
  value = buffer;
  return true;
}

bool SetDefaultValue(const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool HasSubkeys(const std::string& path) {
  HKEY key = OpenClassesKey(path);
  if (!key) return false;
  DWORD subkeys = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return subkeys > 0;
}

// True when a version key holds a locale subkey, anything besides FLAGS and HELPDIR.
bool HasLocales(const std::string& path) {
  HKEY key = OpenClassesKey(path);
  if (!key) return false;
  bool found = false;
  char name[64];
  for (DWORD index = 0; !found; ++index) {
    DWORD chars = sizeof(name);
    if (RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    found = native::CompareNoCase(name, "FLAGS") != 0 && native::CompareNoCase(name, "HELPDIR") != 0;
  }
  RegCloseKey(key);
  return found;
}

void DeleteClassesKey(const std::string& path) { RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str()); }

std::string VersionText(WORD major, WORD minor) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x.%x", major, minor);
  return text;
}

std::string LcidText(LCID lcid) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(lcid));
  return text;
}

// The registered version key of libid with this major and the highest minor not below `minor`.
bool FindVersionKey(REFGUID libId, WORD major, WORD minor, std::string& versionKey) {
  std::string libraryKey = "TypeLib\\" + GuidText(libId);
  HKEY key = OpenClassesKey(libraryKey);
  if (!key) return false;
  int best = -1;
  char name[64];
  for (DWORD index = 0;; ++index) {
    DWORD chars = sizeof(name);
    if (RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    unsigned foundMajor = 0, foundMinor = 0;
    if (std::sscanf(name, "%x.%x", &foundMajor, &foundMinor) != 2) continue;
    if (foundMajor == major && foundMinor >= minor && static_cast<int>(foundMinor) > best)
      best = static_cast<int>(foundMinor);
  }
  RegCloseKey(key);
  if (best < 0) return false;
  versionKey = libraryKey + "\\" + VersionText(major, static_cast<WORD>(best));
  return true;
}

}  // namespace

extern "C" {

HRESULT WINAPI LoadTypeLib(LPCOLESTR fileName, ITypeLib** typeLib) {
  if (!fileName || !typeLib) return E_INVALIDARG;
  *typeLib = nullptr;
  if (native::AllocationFails("LoadTypeLib")) return E_OUTOFMEMORY;
  std::vector<BYTE> bytes;
  if (!ReadLibraryBytes(Ansi(fileName), bytes)) return TYPE_E_CANTLOADLIBRARY;
  LibraryModel model;
  HRESULT hr = MsftReader(bytes).Read(model);
  if (FAILED(hr)) return hr;
  TypeLib* library = new TypeLib(std::move(model));
  ++native::Counters().heapBlocks;  // until its last Release, so that a test sees a leaked library
  library->AddRef();
  *typeLib = library;
  return S_OK;
}

HRESULT WINAPI QueryPathOfRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, BSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  std::string versionKey;
  if (!FindVersionKey(libId, major, minor, versionKey)) return TYPE_E_LIBNOTREGISTERED;
  // The exact locale, then its primary language, then the neutral locale.
  const LCID candidates[] = {lcid, lcid & 0x3FF, 0};
  std::string file;
  bool found = false;
  for (LCID candidate : candidates) {
    if (ReadDefaultValue(versionKey + "\\" + LcidText(candidate) + "\\win32", file)) {
      found = true;
      break;
    }
  }
  if (!found) return TYPE_E_LIBNOTREGISTERED;
  int chars = MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, nullptr, 0);
  std::vector<WCHAR> wide(static_cast<std::size_t>(chars));
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide.data(), chars);
  *path = SysAllocString(wide.data());
  return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI LoadRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, ITypeLib** typeLib) {
  if (!typeLib) return E_INVALIDARG;
  *typeLib = nullptr;
  BSTR path = nullptr;
  HRESULT hr = QueryPathOfRegTypeLib(libId, major, minor, lcid, &path);
  if (FAILED(hr)) return hr;
  hr = LoadTypeLib(path, typeLib);
  SysFreeString(path);
  return hr;
}

HRESULT WINAPI RegisterTypeLib(ITypeLib* typeLib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
  if (!typeLib || !fullPath) return E_INVALIDARG;
  if (native::CallFails("RegisterTypeLib")) return TYPE_E_REGISTRYACCESS;
  TLIBATTR* attributes = nullptr;
  HRESULT hr = typeLib->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  TLIBATTR attr = *attributes;
  typeLib->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  hr = typeLib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  std::string title = Ansi(doc && *doc ? doc : name);
  SysFreeString(name);
  SysFreeString(doc);

  std::string path = Ansi(fullPath);
  std::string directory = path.substr(0, path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\'));
  std::string libraryId = GuidText(attr.guid);
  std::string versionKey = "TypeLib\\" + libraryId + "\\" + VersionText(attr.wMajorVerNum, attr.wMinorVerNum);
  char flags[16];
  std::snprintf(flags, sizeof(flags), "%u", attr.wLibFlags);
  const char* platform = attr.syskind == SYS_WIN64 ? "win64" : attr.syskind == SYS_WIN16 ? "win16" : "win32";
  bool written = SetDefaultValue(versionKey, nullptr, title) &&
                 SetDefaultValue(versionKey + "\\" + LcidText(attr.lcid) + "\\" + platform, nullptr, path) &&
                 SetDefaultValue(versionKey + "\\FLAGS", nullptr, flags) &&
                 SetDefaultValue(versionKey + "\\HELPDIR", nullptr, helpDir ? Ansi(helpDir) : directory);

  // Dispinterfaces and dual or automation interfaces are marshalled by the automation proxies.
  const LibraryModel& model = static_cast<TypeLib*>(typeLib)->model();
  for (const TypeModel& type : model.types) {
    bool dispatch = type.kind == TKIND_DISPATCH;
    bool automation = type.kind == TKIND_INTERFACE && (type.flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
    if (!written || !(dispatch || automation)) continue;
    std::string key = "Interface\\" + GuidText(type.guid);
    const char* proxy = dispatch && !(type.flags & TYPEFLAG_FDUAL) ? kDispatchProxy : kOleAutomationProxy;
    written = SetDefaultValue(key, nullptr, Ansi(type.name)) && SetDefaultValue(key + "\\ProxyStubClsid", nullptr, proxy) &&
              SetDefaultValue(key + "\\ProxyStubClsid32", nullptr, proxy) &&
              SetDefaultValue(key + "\\TypeLib", nullptr, libraryId) &&
              SetDefaultValue(key + "\\TypeLib", "Version", VersionText(attr.wMajorVerNum, attr.wMinorVerNum));
  }
  return written ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT WINAPI UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND sysKind) {
  std::string libraryId = GuidText(libId);
  std::string libraryKey = "TypeLib\\" + libraryId;
  std::string versionKey = libraryKey + "\\" + VersionText(major, minor);
  std::string localeKey = versionKey + "\\" + LcidText(lcid);
  const char* platform = sysKind == SYS_WIN64 ? "win64" : sysKind == SYS_WIN16 ? "win16" : "win32";
  std::string path;
  // A library that is not registered is an invalid argument, as the platform answers.
  if (!ReadDefaultValue(localeKey + "\\" + platform, path)) return E_INVALIDARG;

  // The interfaces that this library registered, as far as they still name it.
  int chars = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::vector<WCHAR> wide(static_cast<std::size_t>(chars));
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), chars);
  ITypeLib* library = nullptr;
  if (SUCCEEDED(LoadTypeLib(wide.data(), &library))) {
    for (const TypeModel& type : static_cast<TypeLib*>(library)->model().types) {
      std::string key = "Interface\\" + GuidText(type.guid);
      std::string owner;
      if (!ReadDefaultValue(key + "\\TypeLib", owner) || native::CompareNoCase(owner.c_str(), libraryId.c_str()) != 0) continue;
      for (const char* subkey : {"\\ProxyStubClsid", "\\ProxyStubClsid32", "\\TypeLib"}) DeleteClassesKey(key + subkey);
      DeleteClassesKey(key);
    }
    library->Release();
  }
  DeleteClassesKey(localeKey + "\\" + platform);
  if (!HasSubkeys(localeKey)) DeleteClassesKey(localeKey);
  // The version key goes with FLAGS and HELPDIR once no locale is left beneath it.
  if (!HasLocales(versionKey)) {
    DeleteClassesKey(versionKey + "\\FLAGS");
    DeleteClassesKey(versionKey + "\\HELPDIR");
    DeleteClassesKey(versionKey);
  }
  if (!HasSubkeys(libraryKey)) DeleteClassesKey(libraryKey);
  return S_OK;
}

void WINAPI VariantInit(VARIANTARG* variant) {
  if (!variant) return;
  std::memset(variant, 0, sizeof(*variant));
  variant->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* variant) {
  if (!variant) return E_INVALIDARG;
  if (!(variant->vt & VT_BYREF)) {
    if (variant->vt == VT_BSTR) SysFreeString(variant->bstrVal);
    if ((variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) && variant->punkVal) variant->punkVal->Release();
  }
  std::memset(variant, 0, sizeof(*variant));
  variant->vt = VT_EMPTY;
  return S_OK;
}

}  // extern "C"
