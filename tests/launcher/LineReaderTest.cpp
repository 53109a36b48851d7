// The SKU file's line reader against the C runtime's text-mode stream on the same bytes (Windows
// only: natively there is no text mode to compare with; the SKU tests hold its pieces there).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/LineReader.h"
#include "support/ScratchFiles.h"

namespace {

TEST(LineReader, LinesArriveAsFromATextModeStream) {
  const std::string contents[] = {
      "a\r\nb\nc",
      "a\rb\r\r\nc\r",
      "PRODUCT_SKU=05-13\x1A" "-40917\r\nmore\r\n",
      "x\n\x1A" "PRODUCT_SKU=12\n",
      std::string(700, 'n') + "\r\nPRODUCT_SKU=1\r\n",
  };
  ScratchFiles files;
  const std::string path = files.PathOf("lines.txt");
  for (const std::string& content : contents) {
    SCOPED_TRACE(testing::PrintToString(content));
    files.Write("lines.txt", content);
    std::vector<std::string> expected;
    FILE* stream = std::fopen(path.c_str(), "rt");
    ASSERT_NE(stream, nullptr);
    char piece[520];
    while (std::fgets(piece, sizeof(piece), stream)) expected.push_back(piece);
    std::fclose(stream);

    std::vector<std::string> seen;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
      LineReader reader(file);
      while (reader.ReadLine(piece, sizeof(piece))) seen.push_back(piece);
    }
    CloseHandle(file);
    EXPECT_EQ(seen, expected) << content.substr(0, 40);
  }
}

}  // namespace
#endif
