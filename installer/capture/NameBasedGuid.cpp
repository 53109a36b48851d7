#include "NameBasedGuid.h"

#include <wincrypt.h>

#include <cstdio>
#include <cwctype>

namespace {

// The namespace and the name are hashed as bytes, the namespace's fields in network order.
void AppendBigEndian(unsigned long long value, int bytes, std::string* out) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xff));
}

class Sha1 {
 public:
  Sha1() = default;
  ~Sha1() {
    if (hash_) CryptDestroyHash(hash_);
    if (provider_) CryptReleaseContext(provider_, 0);
  }
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  bool Digest(const std::string& data, BYTE (&digest)[20]) {
    DWORD size = sizeof(digest);
    return CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
           CryptCreateHash(provider_, CALG_SHA1, 0, 0, &hash_) &&
           CryptHashData(hash_, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0) &&
           CryptGetHashParam(hash_, HP_HASHVAL, digest, &size, 0) && size == sizeof(digest);
  }

 private:
  HCRYPTPROV provider_ = 0;
  HCRYPTHASH hash_ = 0;
};

}  // namespace

bool NameBasedGuid(const GUID& namespaceId, const std::string& name, std::wstring* guid) {
  std::string data;
  AppendBigEndian(namespaceId.Data1, 4, &data);
  AppendBigEndian(namespaceId.Data2, 2, &data);
  AppendBigEndian(namespaceId.Data3, 2, &data);
  data.append(reinterpret_cast<const char*>(namespaceId.Data4), 8);
  data += name;
  BYTE digest[20];
  if (!Sha1().Digest(data, digest)) return false;
  // The first 16 bytes, with the version (5) in the high nibble of byte 6 and the variant (10) in
  // the two high bits of byte 8.
  digest[6] = static_cast<BYTE>((digest[6] & 0x0f) | 0x50);
  digest[8] = static_cast<BYTE>((digest[8] & 0x3f) | 0x80);
  wchar_t text[40];
  std::swprintf(text, 40, L"{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", digest[0],
                digest[1], digest[2], digest[3], digest[4], digest[5], digest[6], digest[7], digest[8], digest[9],
                digest[10], digest[11], digest[12], digest[13], digest[14], digest[15]);
  *guid = text;
  return true;
}

bool IsBracedGuid(const std::wstring& text) {
  static const wchar_t kShape[] = L"{hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh}";
  if (text.size() != sizeof(kShape) / sizeof(kShape[0]) - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == L'h' ? !(text[i] < 128 && std::iswxdigit(text[i])) : text[i] != kShape[i]) return false;
  }
  return true;
}
