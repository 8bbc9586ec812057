// The conventions every wrapper keeps: colour conversion, ownership, failed calls and
// array arguments.
#include <gtest/gtest.h>

#include <type_traits>

#include "draw/brush.h"
#include "draw/font.h"
#include "draw/gdiplus_api.h"
#include "draw/path.h"
#include "draw/pen.h"
#include "tests/draw/draw_fixtures.h"

namespace {

TEST(GdiplusTable, EveryFlatFunctionTheWrappersCallResolves) { EXPECT_TRUE(GdiplusAvailable()); }

struct ColourCase {
  COLORREF rgb;
  int alpha;
  Argb argb;
};

// A COLORREF keeps red in its low byte, so 0x123456 has red 0x56, green 0x34 and blue 0x12, and
// becomes 0xFF563412 with alpha 255 above it. Alpha is taken modulo 256: 500 gives 0xF4, 256 gives
// 0 and -1 gives 0xFF.
TEST(ColorToArgb, SwapsRedAndBlueAndPutsTheAlphaOnTop) {
  const ColourCase cases[] = {
      {0x0000FF, 255, 0xFFFF0000},   // pure red
      {0x0000FF, 128, 0x80FF0000},
      {0xFF0000, 255, 0xFF0000FF},   // pure blue
      {0x00FF00, 0, 0x0000FF00},
      {0x123456, 255, 0xFF563412},
      {0xFF00FF, 255, 0xFFFF00FF},   // the guide magenta
      {0x123456, 500, 0xF4563412},   // alpha taken as a byte: 500 gives 244
      {0x123456, 256, 0x00563412},
      {0x123456, -1, 0xFF563412},
      {0xAB123456, 255, 0xFF563412},  // bits above the colour are dropped
      {0xFFFFFFFF, 255, 0xFFFFFFFF},
  };
  for (const ColourCase& c : cases) {
    // std::dec is needed after std::hex because the stream keeps the hex base until it is changed,
    // and the alpha would otherwise print in hex.
    EXPECT_EQ(ColorToArgb(c.rgb, c.alpha), c.argb) << std::hex << c.rgb << " alpha " << std::dec << c.alpha;
  }
  EXPECT_EQ(ColorToArgb(0x0000FF), 0xFFFF0000u) << "alpha left out is opaque";
}

// Every wrapper owns its native object: it moves, and a copy is made only by a Clone call.
template <class... Wrapper>
constexpr bool kMoveOnly = ((!std::is_copy_constructible_v<Wrapper> && !std::is_copy_assignable_v<Wrapper> &&
                             std::is_nothrow_move_constructible_v<Wrapper> && std::is_move_assignable_v<Wrapper>) &&
                            ...);
// The check runs at compile time, so giving any listed wrapper a copy constructor or a throwing
// move constructor breaks the build rather than a test.
static_assert(kMoveOnly<Graphics, CachedBitmap, Image, Bitmap, ImageAttributes, SolidBrush, TextureBrush,
                        LinearGradientBrush, PathGradientBrush, Pen, Font, FontFamily, FontCollection, StringFormat,
                        GraphicsPath, Region, Matrix, MemoryStream>);

TEST(Ownership, DeleteReleasesOnceAndLeavesTheWrapperEmpty) {
  SolidBrush brush;
  ASSERT_TRUE(brush.CreateSolidFill(0xFF102030));
  EXPECT_FALSE(brush.IsEmpty());
  EXPECT_TRUE(brush.Delete());
  EXPECT_TRUE(brush.IsEmpty());

  Pen pen;  // a later failure must not be hidden by the second Delete
  pen.SetPenWidth(1);
  // SetPenWidth on a pen that was never created fails and leaves a non-Ok status, which the empty
  // brush's Delete below must not overwrite.
  Status before = LastStatus();
  EXPECT_NE(before, Gdiplus::Ok);
  EXPECT_FALSE(brush.Delete());
  EXPECT_EQ(LastStatus(), before) << "Delete of an empty wrapper leaves the status alone";
}

TEST(Ownership, MovingHandsTheObjectOverAndCloningCopiesIt) {
  SolidBrush first;
  ASSERT_TRUE(first.CreateSolidFill(0xFF112233));
  // The raw handle is kept so the test can show that the move hands over the same native object
  // rather than making a new one.
  void* handle = first.GetNativeHandle();
  SolidBrush second(std::move(first));
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_EQ(second.GetNativeHandle(), handle);

  SolidBrush copy;
  ASSERT_TRUE(second.Clone(copy));
  // A clone is a separate native object whose colour matches the source.
  EXPECT_NE(copy.GetNativeHandle(), handle);
  EXPECT_EQ(copy.GetSolidFillColor(), 0xFF112233u);
  second = std::move(copy);  // the old brush is released, the copy taken over
  EXPECT_EQ(second.GetSolidFillColor(), 0xFF112233u);
}

TEST(FailedCalls, AFailedCreateLeavesTheWrapperEmptyAndGettersAnswerZero) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(4, 4));
  EXPECT_FALSE(bitmap.CreateBitmap(0, 0)) << "a failed create replaces the old object by nothing";
  EXPECT_TRUE(bitmap.IsEmpty());
  // An empty wrapper's getters give zero instead of failing loudly, as the new Pen below also
  // shows.
  EXPECT_EQ(bitmap.GetImageWidth(), 0);
  EXPECT_NE(bitmap.GetLastStatus(), Gdiplus::Ok);

  Pen pen;
  EXPECT_EQ(pen.GetPenWidth(), 0.0f);
  EXPECT_EQ(pen.GetPenColor(), 0u);
}

TEST(Arrays, EmptyArraysAndCountsPastTheEndAreRefused) {
  BitmapSurface surface(8, 8);
  Pen pen;
  ASSERT_TRUE(pen.CreatePen1(0xFF000000));
  // An empty point list is refused before drawing and reports InvalidParameter.
  EXPECT_FALSE(surface.graphics().DrawLines(pen, {}));
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);

  GraphicsPath path;
  ASSERT_TRUE(path.CreatePath());
  ASSERT_TRUE(path.AddPathRectangle(0, 0, 8, 8));
  PathGradientBrush brush;
  ASSERT_TRUE(brush.CreatePathGradientFromPath(path));
  std::vector<Argb> colours = {0xFF00FF00, 0xFF0000FF};
  EXPECT_FALSE(brush.SetPathGradientSurroundColorsWithCount({}));
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
  // A count of 3 runs past the two colours held, so both setting and reading are refused rather
  // than touching memory beyond the vector.
  EXPECT_FALSE(brush.SetPathGradientSurroundColorsWithCount(colours, 3));
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
  EXPECT_FALSE(brush.GetPathGradientSurroundColorsWithCount(colours, 3));
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
  EXPECT_TRUE(brush.SetPathGradientSurroundColorsWithCount(colours)) << "count left out: the whole array";

  LinearGradientBrush line;
  ASSERT_TRUE(line.CreateLineBrush({0, 0}, {8, 0}, 0xFF000000, 0xFFFFFFFF));
  EXPECT_FALSE(line.SetLineBlend({0.0f, 0.5f, 1.0f}, {0.0f, 1.0f})) << "fewer positions than factors";
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
}

TEST(Arrays, VariableLengthReadsSizeTheArrayAndKeepItOnFailure) {
  Pen pen;
  ASSERT_TRUE(pen.CreatePen1(0xFF000000));
  // The vector starts with one value, so the solid pen's read must visibly shrink it to empty
  // rather than leave it as it was.
  std::vector<float> dashes = {9.0f};
  EXPECT_TRUE(pen.GetPenDashArray(dashes));
  EXPECT_TRUE(dashes.empty()) << "a solid pen has no dashes";
  ASSERT_TRUE(pen.SetPenDashArray({2.0f, 1.0f, 3.0f}));
  EXPECT_TRUE(pen.GetPenDashArray(dashes));
  EXPECT_EQ(dashes, (std::vector<float>{2.0f, 1.0f, 3.0f}));

  Pen empty;
  // On a wrapper with no pen the read fails and the caller's contents stay untouched, here the
  // single 4.0.
  std::vector<float> kept = {4.0f};
  EXPECT_FALSE(empty.GetPenDashArray(kept));
  EXPECT_EQ(kept, std::vector<float>{4.0f});
}

TEST(Fills, ASolidBrushFromAnRgbColourPaintsOpaquePixels) {
  BitmapSurface surface(10, 10);
  SolidBrush brush;
  // RGB(0x20, 0x40, 0x60) is the COLORREF 0x00604020. Converting it swaps red and blue and adds
  // opaque alpha, which gives 0xFF204060, the pixel checked below.
  ASSERT_TRUE(brush.CreateSolidFill(ColorToArgb(RGB(0x20, 0x40, 0x60))));
  ASSERT_TRUE(surface.graphics().FillRectangleI(brush, 2, 2, 6, 6));
  EXPECT_EQ(surface.Pixel(4, 4), 0xFF204060u);
  // Pixel (0, 0) lies outside the filled rectangle, so the fill must leave the surface's
  // transparent start there.
  EXPECT_EQ(surface.Pixel(0, 0), kTransparent);
}

}  // namespace
