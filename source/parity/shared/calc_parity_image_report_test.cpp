// The picture reports of the parity lots: digests of known bytes, windows of small bitmaps
// whose pixels differ, and the colour arrays.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "geometry/fnv1a.h"
#include "networkconfig/private_files.h"
#include "parity/shared/calc_parity_card_settings.h"
#include "parity/shared/calc_parity_image_report.h"
#include "parity/calc_parity_lots.h"

namespace {

using nlohmann::json;

// Lets a unique_ptr release bitmaps through the host's own Free, so a test that stops at a failed
// ASSERT still gives them back.
struct BitmapDeleter {
  void operator()(cinema::BaseBitmap* b) const { cinema::BaseBitmap::Free(b); }
};
using Bitmap = std::unique_ptr<cinema::BaseBitmap, BitmapDeleter>;

// 3 x 2 pixels, each of its own colour (r = 10 x, g = 100 + y, b = 7); alpha 20 x + y + 1.
Bitmap MakeBitmap(bool alpha) {
  Bitmap b(cinema::BaseBitmap::Alloc());
  b->Init(3, 2, alpha ? 32 : 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      b->SetPixel(x, y, 10 * x, 100 + y, 7);
      if (alpha) b->SetAlphaPixel(x, y, 20 * x + y + 1);
    }
  return b;
}

// Hashes a hand-written byte list with the function under test. Comparisons against it therefore
// check the choice and order of the bytes, while the hash itself is pinned by the literal digests
// in KnownTexts.
std::string Digest(std::initializer_list<int> bytes) {
  std::string s;
  for (int v : bytes) s.push_back(static_cast<char>(v));
  return talvo::ByteDigestHex(s);
}

TEST(ByteDigestHex, KnownTexts) {
  EXPECT_EQ(talvo::ByteDigestHex(""), "14650fb0739d0383");
  EXPECT_EQ(talvo::ByteDigestHex("abc"), "e16801510db89efd");
}

TEST(BitmapWindowToJson, ReportsTheWindowRowByRowFromTheTop) {
  const Bitmap b = MakeBitmap(true);
  const json whole = talvo::BitmapWindowToJson(b.get(), 0, 0, -1, -1);
  EXPECT_EQ(whole["width"], 3);
  EXPECT_EQ(whole["height"], 2);
  EXPECT_EQ(whole["alpha"], true);
  // The alpha formula gives 20 * 0 + 0 + 1 = 1 at the window's first pixel, (0, 0).
  EXPECT_EQ(whole["alpha_row0"], 1);
  EXPECT_EQ(whole["rgb"], Digest({0, 100, 7, 10, 100, 7, 20, 100, 7, 0, 101, 7, 10, 101, 7, 20, 101, 7}));
  EXPECT_EQ(whole["rgba"], Digest({0, 100, 7, 1, 10, 100, 7, 21, 20, 100, 7, 41, 0, 101, 7, 2, 10, 101, 7, 22, 20,
                                   101, 7, 42}));
  // The window of the lower right two pixels; a negative width reaches the right edge.
  const json corner = talvo::BitmapWindowToJson(b.get(), 1, 1, -1, 1);
  EXPECT_EQ(corner["width"], 2);
  // The first pixel of this window is (1, 1), with alpha 20 * 1 + 1 + 1 = 22.
  EXPECT_EQ(corner["alpha_row0"], 22);
  EXPECT_EQ(corner["rgba"], Digest({10, 101, 7, 22, 20, 101, 7, 42}));
}

TEST(BitmapWindowToJson, WithoutAlphaTheFourthByteIsOpaqueAndNoFirstAlphaIsGiven) {
  const Bitmap b = MakeBitmap(false);
  // A window one pixel wide over both rows takes x = 2 from each, which shows that rows are
  // stepped by the bitmap's own coordinates.
  const json r = talvo::BitmapWindowToJson(b.get(), 2, 0, 1, 2);
  EXPECT_EQ(r["alpha"], false);
  EXPECT_FALSE(r.contains("alpha_row0"));
  EXPECT_EQ(r["rgba"], Digest({20, 100, 7, 255, 20, 101, 7, 255}));
  // The null test comes before the range check, so a null bitmap yields JSON null and not an
  // error.
  EXPECT_EQ(talvo::BitmapWindowToJson(nullptr, 0, 0, -1, -1), json(nullptr));
}

TEST(BitmapWindowToJson, WindowsNotWhollyInsideAreRefused) {
  const Bitmap b = MakeBitmap(true);
  // In order: too wide, too high, a negative x, a negative y, a start on the right edge that
  // leaves width 3 - 3 = 0, a zero width, a width that ends at 1 + 3 = 4, and a start on the
  // bottom edge that leaves height 2 - 2 = 0.
  const int windows[][4] = {{0, 0, 4, 2}, {0, 0, 3, 3}, {-1, 0, 2, 1}, {0, -1, 1, 1},
                            {3, 0, -1, 1}, {0, 0, 0, 1}, {1, 1, 3, 1}, {0, 2, 1, -1}};
  for (const auto& w : windows) {
    try {
      talvo::BitmapWindowToJson(b.get(), w[0], w[1], w[2], w[3]);
      ADD_FAILURE() << w[0] << " " << w[1] << " " << w[2] << " " << w[3];
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "bitmap window out of range");
    }
  }
}

TEST(BitmapRgbBytes, RowsFromTheTop) {
  const Bitmap b = MakeBitmap(true);
  const std::vector<uint8_t> bytes = talvo::BitmapRgbBytes(*b);
  ASSERT_EQ(bytes.size(), 18u);
  // Pixel (x, y) starts at byte (3 y + x) * 3, so byte 3 is the red of (1, 0) and byte 10 the
  // green of (0, 1).
  EXPECT_EQ(bytes[3], 10);
  EXPECT_EQ(bytes[10], 101);
}

TEST(ColourJson, ExactlyThreeNumbers) {
  const common_drave::Colour c = talvo::ColourFromJson(json::array({1, 0.5, 0}));
  EXPECT_EQ(c, (common_drave::Colour{1, 0.5, 0}));
  EXPECT_EQ(talvo::ColourToJson(c), json::array({1.0, 0.5, 0.0}));
  // Too many numbers, too few, a string among them, an object, and null. The last two must be
  // stopped by the array test before anything is indexed.
  for (const char* bad : {"[1,0,0,1]", "[1,0]", "[1,\"0\",0]", "{\"r\":1}", "null"}) {
    try {
      talvo::ColourFromJson(json::parse(bad));
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& e) {
      // The message carries the library's compact dump, so the expected text is made by parsing
      // and dumping the same input.
      EXPECT_EQ(std::string(e.what()), "[r, g, b] expected, got " + json::parse(bad).dump());
    }
  }
}

TEST(GradientKnotsFromJson, DefaultsOrTheGivenKnots) {
  const auto defaults = talvo::GradientKnotsFromJson(json::object());
  ASSERT_EQ(defaults.size(), 2u);
  EXPECT_DOUBLE_EQ(defaults[0].brightness, 0.27);
  EXPECT_DOUBLE_EQ(defaults[0].bias, 0.2476);
  EXPECT_DOUBLE_EQ(defaults[1].position, 0.66);
  EXPECT_EQ(defaults[1].interpolation, 3);
  // Given knots win over the profile keys; the interpolation is rounded.
  const auto given = talvo::GradientKnotsFromJson({{"lens_alpha", 0.9}, {"knots", {{0.25, 0.5, 0.4, 1.6}}}});
  ASSERT_EQ(given.size(), 1u);
  EXPECT_DOUBLE_EQ(given[0].position, 0.25);
  EXPECT_EQ(given[0].interpolation, 2);
}

}  // namespace

// The synthetic pictures of the card cases.
namespace {

TEST(MakeParityPicture, SavesNumberedPicturesInThePrivateFolder) {
  // Odd sides put one pixel, (4, 3), exactly in the centre, where the alpha must be full.
  const cinema::Filename first = talvo::MakeParityPicture({{"w", 9}, {"h", 7}});
  const cinema::Filename second = talvo::MakeParityPicture({{"w", 4}, {"h", 3}, {"alpha", false}});
  const std::filesystem::path a(first.GetString().GetUtf8()), b(second.GetString().GetUtf8());
  EXPECT_EQ(a.parent_path(), common_drave::PrivateTempFolder().value());
  EXPECT_EQ(b.parent_path(), a.parent_path());
  // The counter is shared by the whole process, so the test reads the first picture's number and
  // expects the second to be one higher, rather than fixed numbers.
  const int n = std::stoi(a.stem().string().substr(std::string("talvo_parity_l11_picture_").size()));
  EXPECT_EQ(b.filename().string(), "talvo_parity_l11_picture_" + std::to_string(n + 1) + ".png");

  Bitmap loaded(cinema::BaseBitmap::Alloc());
  ASSERT_EQ(loaded->Init(first), cinema::kImageOk);
  ASSERT_TRUE(loaded->HasAlpha());
  cinema::Int32 r = 0, g = 0, bl = 0;
  loaded->GetPixel(8, 3, &r, &g, &bl);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 127);
  // 8 ^ 3 is 11, and 11 * 37 = 407 leaves 151.
  EXPECT_EQ(bl, ((8 ^ 3) * 37) % 256);
  EXPECT_EQ(loaded->GetAlphaPixel(4, 3), 255);  // the centre
  EXPECT_EQ(loaded->GetAlphaPixel(0, 0), 0);    // a corner, beyond half the picture
  Bitmap opaque(cinema::BaseBitmap::Alloc());
  ASSERT_EQ(opaque->Init(second), cinema::kImageOk);
  // With the alpha disc this corner would be 0, so 255 shows that "alpha": false left the disc
  // out.
  EXPECT_EQ(opaque->GetAlphaPixel(0, 0), 255);
}

TEST(MakeParityPicture, SidesOutsideTheLimitAreRefused) {
  // Zero, one above the limit of 16384, and a negative side.
  for (const json& p : {json{{"w", 0}, {"h", 4}}, json{{"w", 4}, {"h", 16385}}, json{{"w", -3}, {"h", 4}}})
    EXPECT_THROW(talvo::MakeParityPicture(p), std::runtime_error) << p.dump();
  // A missing side raises the JSON library's own error, which does not derive from
  // std::runtime_error.
  EXPECT_THROW(talvo::MakeParityPicture({{"w", 4}}), json::out_of_range);
}

}  // namespace
