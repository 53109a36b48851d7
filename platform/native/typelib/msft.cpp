// The MSFT reader of the native layer: a compiled type library's attributes, the names, GUIDs,
// flags, documentation and implemented interfaces of its types, and its imports.
#include <cstring>
#include <iterator>
#include <vector>

#include "typemodel.h"

namespace native {
namespace {

const GUID kStdOleLibId = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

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

}  // namespace

HRESULT ReadMsftLibrary(const std::vector<BYTE>& bytes, LibraryModel& library) {
  return MsftReader(bytes).Read(library);
}

}  // namespace native
