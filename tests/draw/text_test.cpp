// Fonts, string formats and text: GBK text, the shared typographic format, font fallback.
#include <gtest/gtest.h>

#include "draw/brush.h"
#include "draw/font.h"
#include "tests/draw/draw_fixtures.h"

namespace {

// Flag values as plain ints, to be OR-ed onto the typographic format's own flags.
constexpr int kNoWrap = Gdiplus::StringFormatFlagsNoWrap;
constexpr int kMeasureTrailingSpaces = Gdiplus::StringFormatFlagsMeasureTrailingSpaces;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every TextTest needs this font and a black brush; a failed ASSERT here stops the test before
    // its body runs.
    ASSERT_TRUE(font_.CreateFromFamilyName("宋体", 16, 0, Gdiplus::UnitPixel));
    ASSERT_TRUE(ink_.CreateSolidFill(0xFF000000));
  }
  DibSurface surface_{120, 40};
  Font font_;
  SolidBrush ink_;
};

TEST_F(TextTest, GbkTextMeasuresLikeTheSameUtf16Text) {
  RectF layout{0, 0, 200, 50};
  RectF from_gbk, from_wide;
  // The narrow string is read as GBK, so its measure must equal that of the UTF-16 text.
  ASSERT_TRUE(surface_.graphics().MeasureString("国", font_, layout, nullptr, from_gbk));
  ASSERT_TRUE(surface_.graphics().MeasureStringW(BytesFromWide(L"国"), font_, layout, nullptr, from_wide));
  EXPECT_GT(from_gbk.width, 0);
  EXPECT_EQ(from_gbk, from_wide);

  RectF two_chars;
  ASSERT_TRUE(surface_.graphics().MeasureString("国国", font_, layout, nullptr, two_chars));
  // Two characters measure wider than one, so the two GBK bytes of each form a single character
  // rather than two.
  EXPECT_GT(two_chars.width, from_gbk.width) << "the GBK bytes became one character each";
}

TEST_F(TextTest, DrawStringDrawsTheCharacterNotItsBytes) {
  // Ink is counted on a separate surface for each call and must match between the GBK and UTF-16
  // draws.
  ASSERT_TRUE(surface_.graphics().DrawString("国", font_, ink_, {0, 0, 120, 40}));
  int gbk_ink = surface_.InkedPixels();
  EXPECT_GT(gbk_ink, 10);
  DibSurface wide{120, 40};
  ASSERT_TRUE(wide.graphics().DrawStringW(BytesFromWide(L"国"), font_, ink_, {0, 0, 120, 40}));
  EXPECT_EQ(wide.InkedPixels(), gbk_ink);
}

TEST_F(TextTest, TheSharedTypographicFormatKeepsItsFlagsAfterAnEditBoxMeasure) {
  StringFormat shared_view;
  ASSERT_TRUE(shared_view.StringFormatGetGenericTypographic());
  int original_flags = shared_view.GetStringFormatFlags();

  // The edit box measures with the typographic format plus its own flags.
  StringFormat edit_format;
  ASSERT_TRUE(edit_format.StringFormatGetGenericTypographic());
  // The edit format takes the typographic flags plus no-wrap and trailing spaces, is measured
  // with, then deleted.
  ASSERT_TRUE(edit_format.SetStringFormatFlags(original_flags | kNoWrap | kMeasureTrailingSpaces));
  RectF bounds;
  ASSERT_TRUE(surface_.graphics().MeasureString("ab ", font_, {0, 0, 100, 20}, &edit_format, bounds));
  edit_format.Delete();

  StringFormat later;
  // A typographic format fetched afterwards must still report the original flags, so setting flags
  // on the edit format must not change what later fetches see.
  ASSERT_TRUE(later.StringFormatGetGenericTypographic());
  EXPECT_EQ(later.GetStringFormatFlags(), original_flags);
}

// A face that is not installed makes no font: the font stays empty and nothing leaks; a
// name found only in the installed list (Wine's substitutes) still makes one.
TEST_F(TextTest, AMissingFamilyMakesNoFont) {
  struct Case {
    const char* name;
    bool made;
  } cases[] = {{"No Such Family", false}, {"No Such Family 12345", false}, {"宋体", true}, {"微软雅黑", true}};
  for (const Case& c : cases) {
    Font font;
    // Both the return value and IsEmpty must agree with whether the family exists.
    EXPECT_EQ(font.CreateFromFamilyName(c.name, 12), c.made) << c.name;
    EXPECT_EQ(font.IsEmpty(), !c.made) << c.name;
  }
}

TEST(FontFamilyLookup, AnEmptyCollectionStandsForTheInstalledFonts) {
  FontCollection installed;
  FontFamily with_collection, without;
  ASSERT_TRUE(without.CreateFontFamilyFromName("宋体"));
  // An empty, default-built collection must find the same family as the call without one.
  ASSERT_TRUE(with_collection.CreateFontFamilyFromName("宋体", &installed));
  EXPECT_EQ(with_collection.GetFamilyName(), without.GetFamilyName());
}

TEST(FontDefaults, StyleAndUnitLeftOutGiveARegularFontInWorldUnits) {
  Font font;
  ASSERT_TRUE(font.CreateFromFamilyName("宋体", 16));
  EXPECT_EQ(font.GetFontStyle(), Gdiplus::FontStyleRegular);
  EXPECT_FLOAT_EQ(font.GetFontSize(), 16);
  EXPECT_EQ(font.GetFontUnit(), Gdiplus::UnitWorld);
}

TEST(StringFormatTabs, AFormatWithoutTabStopsHasNone) {
  StringFormat format;
  ASSERT_TRUE(format.CreateStringFormat());
  float first = 7;
  std::vector<float> stops = {1.0f};
  // first and stops hold placeholder values; a format with no tab stops returns 0 and clears the
  // vector.
  EXPECT_EQ(format.GetStringFormatTabStops(first, stops), 0);
  EXPECT_TRUE(stops.empty());
  // After stops at 10 and 20 are set with offset 4, the count and the stops come back.
  ASSERT_TRUE(format.SetStringFormatTabStops(4, {10, 20}));
  EXPECT_EQ(format.GetStringFormatTabStops(first, stops), 2);
  EXPECT_EQ(stops, (std::vector<float>{10, 20}));
}

}  // namespace
