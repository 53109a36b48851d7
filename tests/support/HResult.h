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

// The expressions are quoted here, before any macro in them is expanded, so that a failure names
// DISP_E_EXCEPTION rather than the cast it stands for.
#define EXPECT_HR(actual, expected) \
  GTEST_ASSERT_(HResultsEqual(#actual, #expected, actual, expected), GTEST_NONFATAL_FAILURE_)
#define ASSERT_HR(actual, expected) \
  GTEST_ASSERT_(HResultsEqual(#actual, #expected, actual, expected), GTEST_FATAL_FAILURE_)
