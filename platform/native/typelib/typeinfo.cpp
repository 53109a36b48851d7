// ITypeLib and ITypeInfo of the native layer, answering from the model that the MSFT reader made.
#include <atomic>
#include <memory>
#include <vector>

#include "../faults/layer.h"
#include "typemodel.h"

extern "C" const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_ITypeInfo2 = {0x00020412, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace native {
namespace {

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

class TypeLib;

class TypeInfo final : public ITypeInfo2 {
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
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITypeInfo) && !IsEqualIID(iid, IID_ITypeInfo2)) {
    return E_NOINTERFACE;
  }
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

}  // namespace

ITypeLib* NewTypeLib(LibraryModel model) {
  TypeLib* library = new TypeLib(std::move(model));
  ++Counters().heapBlocks;
  library->AddRef();
  return library;
}

const LibraryModel& ModelOf(ITypeLib* library) { return static_cast<TypeLib*>(library)->model(); }

}  // namespace native
