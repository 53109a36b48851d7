// Strings and code pages: the ANSI code page is 1252 unless a test sets 932 or 65001 (UTF-8), each
// with the OEM code page that Windows sets beside it; conversions go through iconv, with Windows'
// answers for sizes, short buffers and unmappable characters.
#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../testhooks.h"
#include "../faults/layer.h"

namespace {

std::atomic<UINT> g_codePage{1252};

// A Western Windows keeps DOS's code page 437 for OEM text beside 1252; a Japanese one has 932 for
// both, and the UTF-8 setting makes both 65001.
UINT OemCodePage(UINT ansiCodePage) { return ansiCodePage == 1252 ? 437 : ansiCodePage; }

UINT ResolveCodePage(UINT codePage) {
  if (codePage == CP_ACP) return g_codePage.load();
  if (codePage == CP_OEMCP) return OemCodePage(g_codePage.load());
  return codePage;
}

const char* IconvName(UINT codePage) {
  switch (codePage) {
    case 437: return "CP437";
    case 932: return "CP932";
    case CP_UTF8: return "UTF-8";
    default: return "CP1252";
  }
}

// The bytes of the UTF-8 character that starts with `lead`: 1 for ASCII and for a byte that
// starts none.
int Utf8SequenceBytes(BYTE lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

bool IsUtf8Continuation(char c) { return (static_cast<BYTE>(c) & 0xC0) == 0x80; }

bool IsLeadByte(UINT codePage, BYTE c) { return codePage == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)); }

// Lower-cases one single-byte character of the code page; double-byte characters are left alone,
// and in UTF-8 every byte beyond ASCII (its letters beyond ASCII keep their case here).
char LowerChar(UINT codePage, char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (codePage == 1252) {
    if ((u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);
    if (u == 0x9F) return static_cast<char>(0xFF);
  }
  return c;
}

// Converts with iconv; bytes that the code page does not define map one to one (1252's holes
// are U+0081 and the like on Windows too).
// Every code page the layer knows but 932 keeps ASCII as it is, and 932 everywhere but "\\" and
// "~"; text without those and without bytes over 0x7F needs no converter, which would cost far
// more to open than the text to convert.
bool IsPlainAscii(UINT codePage, unsigned c) { return c < 0x80 && (codePage != 932 || (c != 0x5C && c != 0x7E)); }

std::u16string ToUtf16(UINT codePage, const char* source, std::size_t bytes) {
  std::u16string out;
  std::size_t plain = 0;
  while (plain < bytes && IsPlainAscii(codePage, static_cast<unsigned char>(source[plain]))) ++plain;
  if (plain == bytes) return std::u16string(source, source + bytes);
  iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage));
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = const_cast<char*>(source);
  std::size_t inLeft = bytes;
  while (inLeft > 0) {
    char16_t buffer[256];
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof(buffer);
    std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, (sizeof(buffer) - outLeft) / 2);
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // UTF-8 gives U+FFFD for a byte that starts no character or one that is cut short.
      out.push_back(codePage == CP_UTF8 ? u'\uFFFD' : static_cast<char16_t>(static_cast<unsigned char>(*in)));
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

std::string FromUtf16(UINT codePage, const char16_t* source, std::size_t chars, bool* usedDefault) {
  std::string out;
  std::size_t plain = 0;
  while (plain < chars && IsPlainAscii(codePage, source[plain])) ++plain;
  if (plain == chars) return std::string(source, source + chars);
  iconv_t cd = iconv_open(IconvName(codePage), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(source));
  std::size_t inLeft = chars * 2;
  while (inLeft > 0) {
    char buffer[512];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof(buffer);
    std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof(buffer) - outLeft);
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A unit that UTF-8 cannot hold (a lone surrogate) becomes U+FFFD there, '?' elsewhere;
      // 1252's holes come back as the bytes they were read from.
      char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8));
      if (codePage == CP_UTF8) {
        out.append("\xEF\xBF\xBD");
      } else if (codePage == 1252 && (unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D)) {
        out.push_back(static_cast<char>(unit));
      } else {
        out.push_back('?');
        if (usedDefault) *usedDefault = true;
      }
      in += 2;
      inLeft -= inLeft >= 2 ? 2 : inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

bool ValidMultiByteFlags(UINT codePage, DWORD flags) {
  if (flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) return false;
  if ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)) return false;
  return codePage != CP_UTF8 || (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) == 0;
}

bool ValidWideCharFlags(UINT codePage, DWORD flags) {
  const DWORD known = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS | WC_COMPOSITECHECK |
                      WC_NO_BEST_FIT_CHARS;
  if (flags & ~known) return false;
  return codePage != CP_UTF8 || (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) == 0;
}

}  // namespace

namespace native {

// A double-byte character is compared as it stands: its trail byte may have the value of a
// Latin letter, which is no letter there.
int CompareNoCase(const char* a, const char* b) {
  UINT codePage = g_codePage.load();
  for (;;) {
    bool doubleA = IsLeadByte(codePage, static_cast<BYTE>(*a)) && a[1];
    bool doubleB = IsLeadByte(codePage, static_cast<BYTE>(*b)) && b[1];
    int bytes = doubleA || doubleB ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
      unsigned char ca = static_cast<unsigned char>(bytes == 2 ? a[i] : LowerChar(codePage, a[i]));
      unsigned char cb = static_cast<unsigned char>(bytes == 2 ? b[i] : LowerChar(codePage, b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
      if (ca == 0) return 0;
    }
    a += bytes;
    b += bytes;
  }
}

std::size_t Utf16Length(const char* text, std::size_t bytes) { return ToUtf16(g_codePage.load(), text, bytes).size(); }

}  // namespace native

namespace testhooks {
void SetCodePage(UINT codePage) { g_codePage = codePage; }
}  // namespace testhooks

static native::ResetRegistration g_resetText([] { g_codePage = 1252; });

extern "C" {

int WINAPI lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int WINAPI lstrlenW(LPCWSTR text) {
  if (!text) return 0;
  int length = 0;
  while (text[length]) ++length;
  return length;
}

LPSTR WINAPI lstrcpyA(LPSTR destination, LPCSTR source) {
  if (!destination || !source) return nullptr;
  std::memmove(destination, source, std::strlen(source) + 1);
  return destination;
}

LPWSTR WINAPI lstrcpyW(LPWSTR destination, LPCWSTR source) {
  if (!destination || !source) return nullptr;
  std::memmove(destination, source, (lstrlenW(source) + 1) * sizeof(WCHAR));
  return destination;
}

// Copies at most maxCount - 1 bytes and always terminates, as the platform does.
LPSTR WINAPI lstrcpynA(LPSTR destination, LPCSTR source, int maxCount) {
  if (!destination || !source || maxCount <= 0) return destination;
  int i = 0;
  for (; i < maxCount - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = '\0';
  return destination;
}

LPSTR WINAPI lstrcatA(LPSTR destination, LPCSTR source) {
  if (!destination || !source) return nullptr;
  std::memmove(destination + std::strlen(destination), source, std::strlen(source) + 1);
  return destination;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return native::CompareNoCase(a ? a : "", b ? b : ""); }

// wsprintfA writes at most 1024 bytes, terminator included.
int WINAPIV wsprintfA(LPSTR destination, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(destination, 1024, format, args);
  va_end(args);
  if (written > 1023) written = 1023;
  return written;
}

UINT WINAPI GetACP() { return g_codePage.load(); }

UINT WINAPI GetOEMCP() { return OemCodePage(g_codePage.load()); }

BOOL WINAPI IsDBCSLeadByte(BYTE testChar) { return IsLeadByte(g_codePage.load(), testChar) ? TRUE : FALSE; }

// In UTF-8 no byte is a lead byte for IsDBCSLeadByte, yet CharNextA steps over a whole character
// of up to four bytes; it never steps past the terminator.
LPSTR WINAPI CharNextA(LPCSTR current) {
  if (!*current) return const_cast<LPSTR>(current);
  if (g_codePage.load() == CP_UTF8) {
    const char* next = current + 1;
    for (int more = Utf8SequenceBytes(static_cast<BYTE>(*current)) - 1; more > 0 && IsUtf8Continuation(*next); --more) ++next;
    return const_cast<LPSTR>(next);
  }
  if (IsDBCSLeadByte(static_cast<BYTE>(*current)) && current[1]) return const_cast<LPSTR>(current + 2);
  return const_cast<LPSTR>(current + 1);
}

LPSTR WINAPI CharLowerA(LPSTR text) {
  UINT codePage = g_codePage.load();
  for (char* p = text; *p;) {
    if (IsLeadByte(codePage, static_cast<BYTE>(*p)) && p[1]) {
      p += 2;
      continue;
    }
    *p = LowerChar(codePage, *p);
    ++p;
  }
  return text;
}

// sourceBytes -1 converts the terminator too (no other negative length is documented, and the
// layer refuses them); a destination of 0 characters asks for the size.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR destination,
                               int destinationChars) {
  if (!source || sourceBytes < -1 || destinationChars < 0 || (destinationChars > 0 && !destination)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!ValidMultiByteFlags(ResolveCodePage(codePage), flags)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (native::CallFails("MultiByteToWideChar")) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::size_t bytes = sourceBytes < 0 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceBytes);
  std::u16string converted = ToUtf16(ResolveCodePage(codePage), source, bytes);
  int needed = static_cast<int>(converted.size());
  if (destinationChars == 0) return needed;
  if (needed > destinationChars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, converted.data(), converted.size() * 2);
  return needed;
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, LPSTR destination,
                               int destinationBytes, LPCSTR, LPBOOL usedDefaultChar) {
  if (!source || sourceChars < -1 || destinationBytes < 0 || (destinationBytes > 0 && !destination)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!ValidWideCharFlags(ResolveCodePage(codePage), flags)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (native::CallFails("WideCharToMultiByte")) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::size_t chars = sourceChars < 0 ? static_cast<std::size_t>(lstrlenW(source)) + 1 : static_cast<std::size_t>(sourceChars);
  bool usedDefault = false;
  std::string converted =
      FromUtf16(ResolveCodePage(codePage), reinterpret_cast<const char16_t*>(source), chars, &usedDefault);
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  int needed = static_cast<int>(converted.size());
  if (destinationBytes == 0) return needed;
  if (needed > destinationBytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, converted.data(), converted.size());
  return needed;
}

}  // extern "C"
