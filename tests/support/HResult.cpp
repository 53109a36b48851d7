/*
 * Turns an HRESULT into hex text, with a name where one is known, and builds the gtest result that
 * EXPECT_HR and ASSERT_HR print on a mismatch.
 */
#include "support/HResult.h"

#include <cstdio>

namespace {

struct NamedHResult {
  HRESULT code;
  const char* name;
};

// The codes the library and the platform answer with in this suite.
const NamedHResult kNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_POINTER, "E_POINTER"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_ABORT, "E_ABORT"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
    {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED"},
    {TYPE_E_ELEMENTNOTFOUND, "TYPE_E_ELEMENTNOTFOUND"},
    {TYPE_E_UNSUPFORMAT, "TYPE_E_UNSUPFORMAT"},
    {TYPE_E_REGISTRYACCESS, "TYPE_E_REGISTRYACCESS"},
    {RPC_E_CHANGED_MODE, "RPC_E_CHANGED_MODE"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
};

}  // namespace

std::string HResultText(HRESULT hr) {
  char hex[16];
  // Going through ULONG first keeps a negative code from being sign-extended to sixteen digits
  // where unsigned long has 64 bits.
  std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(hr)));
  // The names are tried before the Win32 form, so E_ACCESSDENIED (0x80070005) prints by its name
  // and not as HRESULT_FROM_WIN32(5).
  for (const NamedHResult& named : kNames) {
    if (named.code == hr) return std::string(hex) + " " + named.name;
  }
  const ULONG code = static_cast<ULONG>(hr);
  // A high word of 0x8007 marks a wrapped Win32 error, whose number is the low word: 0x80070002
  // prints as "0x80070002 HRESULT_FROM_WIN32(2)".
  if ((code & 0xFFFF0000u) == 0x80070000u)
    return std::string(hex) + " HRESULT_FROM_WIN32(" + std::to_string(code & 0xFFFFu) + ")";
  return hex;
}

::testing::AssertionResult HResultsEqual(const char* leftExpression, const char* rightExpression, HRESULT left,
                                         HRESULT right) {
  if (left == right) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << leftExpression << " is " << HResultText(left) << ", " << rightExpression
                                       << " is " << HResultText(right);
}
