// The resources that the About box is made of, read back from the library's module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "support/LoadedLibrary.h"

namespace {

// The buffer starts zeroed, so an id with no string gives an empty result, and the comparison with
// the expected text fails.
std::string LoadText(HMODULE module, UINT id) {
  char text[260] = {};
  LoadStringA(module, id, text, sizeof(text));
  return text;
}

TEST(AboutResources, StringsOfTheAboutBox) {
  LoadedLibrary library;
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {IDS_PROJNAME, "ZAVAbout"},
      {IDS_PRODUCT_NAME, "Keldrun"},
      {IDS_DISPLAY_VERSION, "2000"},
      {IDS_SUPPORT_EMAIL, "support@varnholt.com"},
      {IDS_SUPPORT_PHONE, "(800) 555-0142"},
      {IDS_SUPPORT_WEBSITE, "http://www.varnholt.com/techsupp/"},
      {IDS_DEFAULT_SKU, "05-13-40917"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadText(library.handle(), c.id), c.text) << "string " << c.id;
}

// Walks an RLE8 stream: every row must be exactly `width` pixels and the stream must end with
// the end-of-bitmap code after `height` rows.
bool DecodesToSize(const BYTE* data, std::size_t size, int width, int height, std::string* problem) {
  std::size_t at = 0;
  int x = 0, y = 0;
  while (at + 2 <= size) {
    BYTE count = data[at], value = data[at + 1];
    at += 2;
    // An encoded run is a count and one colour byte: the pair 05 1F adds five pixels to the row,
    // and the two bytes are already consumed.
    if (count > 0) {
      x += count;
    } else if (value == 0) {  // end of line
      if (x != width) {
        *problem = "row " + std::to_string(y) + " has " + std::to_string(x) + " pixels";
        return false;
      }
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      // Rows are counted by their end-of-line codes, so the last row needs its own before this
      // one. Pixels left in x mean a row was never closed.
      if (y != height || x != 0) *problem = "ends after " + std::to_string(y) + " rows";
      return y == height && x == 0;
    } else if (value == 2) {
      *problem = "delta codes are not used";
      return false;
    } else {  // absolute run, padded to 16 bits
      // The pixels follow as literal bytes, with one pad byte after an odd number: a value of 3
      // adds three pixels and skips four bytes. A skip past the end stops the loop, which reports
      // the missing end code.
      x += value;
      at += value + (value & 1);
    }
    // The check comes after each run, so a row that is too long fails at once and not at its
    // end-of-line code.
    if (x > width) {
      *problem = "row " + std::to_string(y) + " overflows";
      return false;
    }
  }
  *problem = "no end-of-bitmap code";
  return false;
}

TEST(AboutResources, BannerIsA64By207Rle8BitmapWithAFullPalette) {
  LoadedLibrary library;
  HRSRC resource = FindResourceA(library.handle(), MAKEINTRESOURCEA(IDB_BANNER), RT_BITMAP);
  ASSERT_NE(resource, nullptr);
  DWORD size = SizeofResource(library.handle(), resource);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(library.handle(), resource)));
  ASSERT_NE(data, nullptr);
  ASSERT_GE(size, sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof(header));
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 64);
  EXPECT_EQ(header.biHeight, 207) << "positive: bottom-up";
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RLE8));
  EXPECT_EQ(header.biXPelsPerMeter, 2834);
  EXPECT_EQ(header.biYPelsPerMeter, 2834);
  // For an 8-bit bitmap a count of 0 also means the full 256 colours.
  EXPECT_TRUE(header.biClrUsed == 256 || header.biClrUsed == 0);
  // The pixel data starts after the 40-byte header and 256 four-byte colours, at offset 1064.
  const std::size_t bits = sizeof(header) + 256 * 4;
  ASSERT_EQ(size, bits + header.biSizeImage);
  std::string problem;
  EXPECT_TRUE(DecodesToSize(data + bits, header.biSizeImage, 64, 207, &problem)) << problem;
}

TEST(AboutResources, BannerLoadsAsABitmap) {
  LoadedLibrary library;
  HBITMAP banner = LoadBitmapA(library.handle(), MAKEINTRESOURCEA(IDB_BANNER));
  ASSERT_NE(banner, nullptr);
  BITMAP info = {};
  EXPECT_EQ(GetObjectA(banner, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.bmWidth, 64);
  EXPECT_EQ(info.bmHeight, 207);
  EXPECT_TRUE(DeleteObject(banner));
  // An id without a bitmap must give null, which shows that the successful load above depends on
  // the id.
  EXPECT_EQ(LoadBitmapA(library.handle(), MAKEINTRESOURCEA(999)), nullptr);
}

}  // namespace
