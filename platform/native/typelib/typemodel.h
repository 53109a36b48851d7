// The model of a type library that the MSFT reader fills and the layer's ITypeLib and ITypeInfo
// answer from; shared by the type-library files of the native layer, included by nothing else.
#pragma once

#include <string>
#include <vector>

#include "../include/typelib.h"

namespace native {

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

// Reads the compiled MSFT bytes that widl makes; TYPE_E_UNSUPFORMAT for what the layer does not
// model, TYPE_E_INVDATAREAD for bytes that end or point outside the file.
HRESULT ReadMsftLibrary(const std::vector<BYTE>& bytes, LibraryModel& library);

// A library object over the model, holding one reference. It counts as a heap block until its
// last Release, so that a test sees a leaked library.
ITypeLib* NewTypeLib(LibraryModel model);
// The model behind a library that NewTypeLib made.
const LibraryModel& ModelOf(ITypeLib* library);

}  // namespace native
