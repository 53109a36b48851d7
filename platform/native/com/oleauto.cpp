// OLEAUT32's BSTRs, number conversion and variants, and the built-in module "oleaut32.dll"
// through which the library binds them on first use.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../../testhooks.h"
#include "../faults/layer.h"
#include "../include/oleauto.h"
#include "../include/typelib.h"

namespace {

// A BSTR is preceded by its length in bytes and followed by a NUL character.
struct BstrHeader {
  UINT bytes;
};

constexpr testhooks::NumberConversion kNoNumberConversion{0xFFFFFFFF, 0xFFFFFFFF};
// Two words rather than one atomic pair, which would need the atomic library.
std::atomic<LCID> g_lastNumberLocale{kNoNumberConversion.locale};
std::atomic<ULONG> g_lastNumberFlags{kNoNumberConversion.flags};
const native::ResetRegistration g_resetNumberConversion([] {
  g_lastNumberLocale = kNoNumberConversion.locale;
  g_lastNumberFlags = kNoNumberConversion.flags;
});

// The white space that may stand around a number: the platform takes every Unicode space
// character there, the no-break space among them, not only blanks and tabs.
bool IsNumberSpace(OLECHAR c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

extern "C" {

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (native::AllocationFails("SysAllocStringLen")) return nullptr;
  std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(sizeof(BstrHeader) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  reinterpret_cast<BstrHeader*>(block)->bytes = static_cast<UINT>(bytes);
  BSTR string = reinterpret_cast<BSTR>(block + sizeof(BstrHeader));
  if (text) {
    std::memcpy(string, text, bytes);
  } else {
    std::memset(string, 0, bytes);
  }
  string[length] = 0;
  ++native::Counters().bstrs;
  return string;
}

BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(lstrlenW(text)));
}

void WINAPI SysFreeString(BSTR text) {
  if (!text) return;
  --native::Counters().bstrs;
  std::free(reinterpret_cast<char*>(text) - sizeof(BstrHeader));
}

UINT WINAPI SysStringLen(BSTR text) {
  if (!text) return 0;
  return reinterpret_cast<BstrHeader*>(reinterpret_cast<char*>(text) - sizeof(BstrHeader))->bytes / sizeof(OLECHAR);
}

// Decimal digits with optional white space around them; "&H" introduces hexadecimal digits. The layer
// reads every text as the user's locale does; the locale and flags asked for are kept for tests.
HRESULT WINAPI VarUI4FromStr(const OLECHAR* text, LCID locale, ULONG flags, ULONG* result) {
  g_lastNumberLocale = locale;
  g_lastNumberFlags = flags;
  if (!text || !result) return E_INVALIDARG;
  if (native::CallFails("VarUI4FromStr")) return E_OUTOFMEMORY;
  const OLECHAR* p = text;
  while (IsNumberSpace(*p)) ++p;
  unsigned base = 10;
  if (p[0] == '&' && (p[1] == 'H' || p[1] == 'h')) {
    base = 16;
    p += 2;
  }
  if (*p == '+') ++p;
  bool negative = *p == '-';
  if (negative) ++p;
  uint64_t value = 0;
  int digits = 0;
  for (;; ++p, ++digits) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<unsigned>(*p - '0');
    } else if (base == 16 && ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'f')) {
      digit = static_cast<unsigned>((*p | 0x20) - 'a' + 10);
    } else {
      break;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFull) return DISP_E_OVERFLOW;
  }
  while (IsNumberSpace(*p)) ++p;
  if (digits == 0 || *p) return DISP_E_TYPEMISMATCH;
  if (negative && value != 0) return DISP_E_OVERFLOW;
  *result = static_cast<ULONG>(value);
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

namespace {

#define OLEAUT_EXPORT(name) {#name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&name))}
const testhooks::ModuleExport kOleAutExports[] = {
    OLEAUT_EXPORT(SysAllocString), OLEAUT_EXPORT(SysAllocStringLen), OLEAUT_EXPORT(SysFreeString),
    OLEAUT_EXPORT(SysStringLen),   OLEAUT_EXPORT(VarUI4FromStr),     OLEAUT_EXPORT(LoadTypeLib),
    OLEAUT_EXPORT(LoadRegTypeLib), OLEAUT_EXPORT(QueryPathOfRegTypeLib), OLEAUT_EXPORT(RegisterTypeLib),
    OLEAUT_EXPORT(UnRegisterTypeLib), OLEAUT_EXPORT(VariantInit), OLEAUT_EXPORT(VariantClear),
    {nullptr, nullptr},
};
#undef OLEAUT_EXPORT

const struct OleAutModule {
  OleAutModule() { testhooks::RegisterNativeModule("oleaut32.dll", nullptr, kOleAutExports, nullptr); }
} g_oleAutModule;

}  // namespace

testhooks::NumberConversion testhooks::LastNumberConversion() {
  return testhooks::NumberConversion{g_lastNumberLocale.load(), g_lastNumberFlags.load()};
}
