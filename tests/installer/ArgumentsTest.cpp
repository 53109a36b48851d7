// The capture's command line: each mistake reported for what it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

namespace {

struct ArgumentCase {
  std::vector<const wchar_t*> arguments;
  const wchar_t* problem;  // a part of the message, or nullptr for arguments that make a capture
};

const wchar_t kGuid[] = L"{6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640}";

TEST(CaptureArgumentsTest, EachMistakeIsNamedForWhatItIs) {
  const ArgumentCase cases[] = {
      {{L"C:\\App\\ZAVAbout.dll"}, nullptr},
      {{L"--format", L"wix", L"--upgrade-code", kGuid, L"C:\\App\\ZAVAbout.dll"}, nullptr},
      {{L"--format", L"manifest", L"C:\\App\\ZAVAbout.dll"}, nullptr},
      {{L"--install-dir", L"\\\\server\\share\\Keldrun", L"C:\\App\\ZAVAbout.dll"}, nullptr},
      {{L"--install-dir", L"D:/Keldrun", L"C:\\App\\ZAVAbout.dll"}, nullptr},
      {{}, L"no DLL given"},
      {{L"/format", L"wix", L"C:\\App\\ZAVAbout.dll"}, L"unknown option /format (options begin with --: --format)"},
      {{L"C:\\App\\ZAVAbout.dll", L"wix"}, L"unexpected argument \"wix\" after the DLL \"C:\\App\\ZAVAbout.dll\""},
      {{L"--format", L"xml", L"C:\\App\\ZAVAbout.dll"}, L"unknown format \"xml\""},
      {{L"--install-dir", L"Keldrun", L"C:\\App\\ZAVAbout.dll"}, L"--install-dir needs a full path"},
      {{L"--install-dir", L"C:Keldrun", L"C:\\App\\ZAVAbout.dll"}, L"--install-dir needs a full path"},
      {{L"--install-dir", L"\\Keldrun", L"C:\\App\\ZAVAbout.dll"}, L"--install-dir needs a full path"},
      {{L"--format", L"wix", L"C:\\App\\ZAVAbout.dll"}, L"--format wix needs --upgrade-code"},
      {{L"--format", L"wix", L"--upgrade-code", L"6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640", L"C:\\App\\ZAVAbout.dll"},
       L"--upgrade-code needs the package's UpgradeCode"},
      {{L"--upgrade-code", kGuid, L"C:\\App\\ZAVAbout.dll"}, L"--upgrade-code is for --format wix"},
      {{L"--format", L"wix", L"--upgrade-code", kGuid, L"--install-dir", L"C:\\x", L"C:\\App\\ZAVAbout.dll"},
       L"--install-dir is for the .reg formats"},
      {{L"--format", L"manifest", L"--install-dir", L"C:\\x", L"C:\\App\\ZAVAbout.dll"}, L"--install-dir is for the .reg formats"},
      {{L"--format", L"manifest", L"--scope", L"user", L"C:\\App\\ZAVAbout.dll"}, L"--scope is for the .reg and wix formats"},
      {{L"--scope"}, L"--scope needs a value"},
  };
  for (const ArgumentCase& c : cases) {
    std::vector<const wchar_t*> argv = {L"ZAVRegCapture.exe"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::wstring line;
    for (const wchar_t* argument : c.arguments) line += std::wstring(argument) + L" ";
    SCOPED_TRACE(testing::Message() << "arguments: " << line);
    CaptureOptions options;
    std::wstring problem;
    bool parsed = ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &problem);
    if (!c.problem) {
      EXPECT_TRUE(parsed) << problem;
    } else {
      EXPECT_FALSE(parsed);
      EXPECT_NE(problem.find(c.problem), std::wstring::npos) << problem;
    }
  }
}

}  // namespace
