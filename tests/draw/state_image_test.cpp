// The state image: finding guide lines, cutting nine pieces, drawing into any size.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "draw/state_image.h"
#include "tests/draw/draw_fixtures.h"

namespace {

// A distinct opaque colour for every pixel position.
Argb Plain(int x, int y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40; }

// A picture with full magenta columns and rows at the given positions.
ByteSet Guided(int width, int height, std::set<int> columns, std::set<int> rows, Argb guide = kMagenta) {
  return MakePng(width, height, [&](int x, int y) { return columns.count(x) || rows.count(y) ? guide : Plain(x, y); });
}

// A picture with guide pixels only at the given points.
ByteSet Dotted(int width, int height, std::set<std::pair<int, int>> dots) {
  return MakePng(width, height, [&](int x, int y) { return dots.count({x, y}) ? kMagenta : Plain(x, y); });
}

using Pieces = std::array<Rect, 9>;

// Turns each existing piece into an integer Rect and leaves missing ones zeroed, so they compare
// equal to the `none` used in the cases.
Pieces Cut(const StateSlice& slice) {
  Pieces pieces{};
  for (int k = 0; k < 9; ++k) {
    const RectF& p = slice.pieces[k];
    if (StateSlice::Exists(p)) {
      pieces[k] = {static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.width), static_cast<int>(p.height)};
    }
  }
  return pieces;
}

struct SliceCase {
  const char* name;
  ByteSet picture;
  bool whole;
  Pieces pieces;  // top-left, bottom-left, top-right, bottom-right, left, top, right, bottom, centre
};

// Each case checks the size SliceImage returns against GDI+'s decode, that the original bytes are
// kept in slice.picture, and every one of the nine pieces.
TEST(SliceImage, FindsTheGuidesAndCutsThePieces) {
  const Rect none{};
  // In the first case, guides at columns 229 and 231 leave left pieces over 0 to 227, a centre
  // column 230 and right pieces over 232 to 294, 63 wide; rows 72 and 74 split the height the same
  // way into 71, 1 and 55.
  const SliceCase cases[] = {
      {"295x130 with two guides each way", Guided(295, 130, {229, 231}, {72, 74}), false,
       {Rect{0, 0, 228, 71}, {0, 75, 228, 55}, {232, 0, 63, 71}, {232, 75, 63, 55}, {0, 73, 228, 1},
        {230, 0, 1, 71}, {232, 73, 63, 1}, {230, 75, 1, 55}, {230, 73, 1, 1}}},
      {"191x57 with column guides in row 1 only", Dotted(191, 57, {{95, 1}, {143, 1}}), false,
       {Rect{0, 0, 94, 57}, none, {144, 0, 47, 57}, none, none, {96, 0, 47, 57}, none, none, none}},
      {"no guides", Guided(12, 9, {}, {}), true, {}},
      {"one guide left of the centre", Guided(20, 8, {5}, {}), false,
       {Rect{0, 0, 4, 8}, none, {6, 0, 14, 8}, none, none, none, none, none, none}},
      {"one guide right of the centre", Guided(20, 8, {15}, {}), false,
       {Rect{0, 0, 14, 8}, none, {16, 0, 4, 8}, none, none, none, none, none, none}},
      {"row guides only: the band between them spans the full width", Guided(10, 20, {}, {8, 12}), false,
       {Rect{0, 0, 10, 7}, {0, 13, 10, 7}, none, none, {0, 9, 10, 3}, none, none, none, none}},
      {"a third guide after the two nearest the middle is ignored", Dotted(20, 6, {{8, 1}, {10, 1}, {13, 1}}),
       false, {Rect{0, 0, 7, 6}, none, {11, 0, 9, 6}, none, none, {9, 0, 1, 6}, none, none, none}},
      {"guides only in row 0", Dotted(20, 10, {{5, 0}, {15, 0}}), true, {}},
      {"guides only in column 0", Dotted(20, 10, {{0, 3}, {0, 7}}), true, {}},
      {"almost magenta is no guide", Guided(20, 10, {5, 15}, {3, 7}, 0xFEFF00FF), true, {}},
  };
  // Among the cases, row guides alone at 8 and 12 put the band 9 to 11 in the left slot at full
  // width, while a guide alpha of 0xFE, or guides only in row 0 or column 0, leave the picture
  // whole.
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.name);
    StateSlice slice;
    SizeI size = StateImage::SliceImage(c.picture, slice);
    Bitmap decoded;
    ASSERT_TRUE(decoded.CreateBitmapFromStream(c.picture));
    EXPECT_EQ(size.width, decoded.GetImageWidth());
    EXPECT_EQ(size.height, decoded.GetImageHeight());
    EXPECT_EQ(slice.whole, c.whole);
    EXPECT_EQ(slice.picture, c.picture);
    Pieces pieces = Cut(slice);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(pieces[k], c.pieces[k]) << "piece " << k;
  }
}

TEST(SliceImage, RefusesUndecodableAndOversizedPictures) {
  StateSlice slice;
  // Bytes that do not decode give a 0 by 0 size.
  SizeI size = StateImage::SliceImage({1, 2, 3}, slice);
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);

  // A magenta picture 32768 pixels wide is refused with size 0 by 0 and no kept picture.
  ByteSet huge = MakePng(32768, 1, [](int, int) { return kMagenta; });
  size = StateImage::SliceImage(huge, slice);
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  EXPECT_TRUE(slice.picture.empty()) << "an oversized picture is never drawn";
}

// The picture is drawn at (5, 4) in 60 by 40 on an 80 by 60 surface, so a border of surface pixels
// must stay transparent.
class DrawSliceTest : public ::testing::Test {
 protected:
  static constexpr int kLeft = 5, kTop = 4, kWidth = 60, kHeight = 40;
  // A 30x20 picture: corners 9x7 (top/left) and 15x7 (right/bottom), a 3-pixel stretch band
  // between the guides at columns 10 and 14 and rows 8 and 12.
  ByteSet picture_ = Guided(30, 20, {10, 14}, {8, 12});
  BitmapSurface surface_{80, 60};

  // The picture pixel that should land at surface position (x, y), tiles included.
  static int SourceColumn(int dx) { return dx < 9 ? dx : dx >= kWidth - 15 ? 15 + dx - (kWidth - 15) : 11 + (dx - 9) % 3; }
  // Rows likewise: dy below 7 from the top corner, dy from 33 from row 13 on (dy = 39 reads row
  // 19), and the band 9 to 11 repeated between.
  static int SourceRow(int dy) { return dy < 7 ? dy : dy >= kHeight - 7 ? 13 + dy - (kHeight - 7) : 9 + (dy - 7) % 3; }
  static Argb Expected(int x, int y) {
    int dx = x - kLeft, dy = y - kTop;
    if (dx < 0 || dy < 0 || dx >= kWidth || dy >= kHeight) return kTransparent;
    return Plain(SourceColumn(dx), SourceRow(dy));
  }

  // Every pixel of the surface is expected(x, y); the first few that are not are reported.
  void ExpectSurface(const std::function<Argb(int x, int y)>& expected) {
    // All mismatches are counted, but since wrong is compared before it increases, only the first
    // ten are reported.
    int wrong = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 80; ++x) {
        Argb pixel = surface_.Pixel(x, y);
        if (pixel != expected(x, y) && wrong++ < 10) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixel << " expected " << expected(x, y);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(DrawSliceTest, CornersStayTheEdgesTileAndNothingLeavesTheBounds) {
  StateImage image;
  ASSERT_TRUE(image.Load(picture_));
  image.SetBounds(kLeft, kTop, kWidth, kHeight);
  ASSERT_TRUE(image.DrawNormal(surface_.graphics()));
  // Exact colours are expected, so the edges and centre must be repeated pixel for pixel, not
  // scaled.
  ExpectSurface(Expected);
}

TEST_F(DrawSliceTest, APictureWithoutGuidesIsDrawnWholeAtItsOwnSize) {
  StateImage image;
  ASSERT_TRUE(image.Load(Guided(6, 4, {}, {})));
  // Bounds far larger than the 6 by 4 picture: it is still drawn once at its own size, with
  // transparent pixels just right of and below it.
  image.SetBounds(3, 2, 50, 50);
  ASSERT_TRUE(image.DrawNormal(surface_.graphics()));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(surface_.Pixel(3 + x, 2 + y), Plain(x, y));
  }
  EXPECT_EQ(surface_.Pixel(9, 2), kTransparent);
  EXPECT_EQ(surface_.Pixel(3, 6), kTransparent);
}

TEST_F(DrawSliceTest, BoundsSmallerThanTheCornersShowOnlyTheOverlappingCorners) {
  StateImage image;
  ASSERT_TRUE(image.Load(picture_));
  image.SetBounds(kLeft, kTop, 20, 10);
  image.DrawNormal(surface_.graphics());
  // The right corners (15 wide) start at column 5 and the bottom ones (7 high) at row 3,
  // over the left and top ones; the edges and the centre have no room and draw nothing.
  ExpectSurface([](int x, int y) {
    int dx = x - kLeft, dy = y - kTop;
    if (dx < 0 || dy < 0 || dx >= 20 || dy >= 10) return kTransparent;
    // Surface x = 10 gives dx = 5, the first column of the right corner, picture column 15; y = 7
    // gives dy = 3, picture row 13.
    return Plain(dx < 5 ? dx : 15 + dx - 5, dy < 3 ? dy : 13 + dy - 3);
  });
}

TEST(StateImageLoad, OnlyTheNormalPictureGivesFourIdenticalStates) {
  ByteSet picture = Guided(30, 20, {10, 14}, {8, 12});
  StateImage image;
  ASSERT_TRUE(image.Load(picture));
  EXPECT_TRUE(image.IsLoaded());
  EXPECT_EQ(image.GetCornerSize(), 10);
  EXPECT_EQ(image.GetBorderWidth(), 3);
  image.SetBounds(0, 0, 45, 33);
  using Draw = bool (StateImage::*)(Graphics&) const;
  const Draw draws[] = {&StateImage::DrawNormal, &StateImage::DrawHover, &StateImage::DrawPressed,
                        &StateImage::DrawDisabled};
  std::vector<std::vector<Argb>> drawn;
  for (Draw draw : draws) {
    BitmapSurface surface(45, 33);
    ASSERT_TRUE((image.*draw)(surface.graphics()));
    std::vector<Argb> pixels;
    for (int y = 0; y < 33; ++y) {
      for (int x = 0; x < 45; ++x) pixels.push_back(surface.Pixel(x, y));
    }
    drawn.push_back(pixels);
  }
  for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], drawn[0]) << "state " << i;
  // With only a normal picture loaded, hover, pressed and disabled report its 30 by 20 size.
  for (SizeI size : {image.GetHoverSize(), image.GetPressedSize(), image.GetDisabledSize()}) {
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 20);
  }
}

TEST(StateImageLoad, EmptyOrUndecodablePicturesLoadNothing) {
  StateImage image;
  EXPECT_FALSE(image.Load({}));
  EXPECT_FALSE(image.IsLoaded());
  EXPECT_FALSE(image.Load({1, 2, 3, 4}));
  EXPECT_FALSE(image.IsLoaded());

  // Load succeeds because the normal picture decodes, even though the extra hover bytes do not.
  ASSERT_TRUE(image.Load(Guided(8, 8, {}, {}), ByteSet{9, 9, 9}));
  image.SetBounds(0, 0, 8, 8);
  BitmapSurface surface(8, 8);
  EXPECT_FALSE(image.DrawHover(surface.graphics())) << "a hover picture that does not decode draws nothing";
  EXPECT_EQ(surface.Pixel(2, 2), kTransparent);
}

}  // namespace
