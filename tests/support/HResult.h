// HRESULT assertions whose failures print each value in hex with its name, such as
// "0x80020009 DISP_E_EXCEPTION", instead of a signed decimal number.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

// "0x80020009 DISP_E_EXCEPTION"; a code without a name here prints in hex alone, a Win32 error
// wrapped by HRESULT_FROM_WIN32 as "HRESULT_FROM_WIN32(n)".
std::string HResultText(HRESULT hr);

::testing::AssertionResult HResultsEqual(const char* leftExpression, const char* rightExpression, HRESULT left,
                                         HRESULT right);

#define EXPECT_HR(actual, expected) EXPECT_PRED_FORMAT2(HResultsEqual, actual, expected)
#define ASSERT_HR(actual, expected) ASSERT_PRED_FORMAT2(HResultsEqual, actual, expected)
