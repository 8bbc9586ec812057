// Cutting sprite strips, the nine-slice test and the check-mark strip loaded at start-up.
#include <gtest/gtest.h>

#include <set>

#include "tests/draw/draw_fixtures.h"
#include "draw/state_image.h"
#include "ui/window/skin_atlas.h"
#include "ui/window/toolkit.h"

namespace {

// Opaque, with red x and green y in their low bytes and blue 0x11, so each position below 256 has
// its own colour: Cell(3, 10) is 0xFF030A11.
Argb Cell(int x, int y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x11; }

// A strip whose pixel (x, 2) is `key` for each separator column x; other pixels vary.
ByteSet Strip(int width, int height, std::set<int> separators, Argb key = kMagenta) {
  // Only row 2 of a separator column holds the key; the rest of that column, and every pixel of
  // other columns, is Cell(x, y).
  return MakePng(width, height, [&](int x, int y) { return y == 2 && separators.count(x) ? key : Cell(x, y); });
}

// Piece `number` holds exactly the strip's pixels from column `left` on, both as the bitmap
// a control draws and as the PNG its bytes decode to.
void ExpectPieceFrom(const SkinAtlas& atlas, int number, int left) {
  // Both PieceBitmap and the bytes from GetPiece are checked for the size the atlas reports and
  // for pixels shifted only sideways, since pieces keep the strip's rows from 0.
  Bitmap drawn, decoded;
  ASSERT_TRUE(atlas.PieceBitmap(number, drawn));
  ASSERT_TRUE(decoded.CreateBitmapFromStream(atlas.GetPiece(number)));
  for (Bitmap* piece : {&drawn, &decoded}) {
    const char* which = piece == &drawn ? "drawn" : "decoded";
    EXPECT_EQ(piece->GetImageWidth(), atlas.PieceWidth(number)) << which;
    EXPECT_EQ(piece->GetImageHeight(), atlas.PieceHeight(number)) << which;
    for (int y = 0; y < piece->GetImageHeight(); ++y) {
      for (int x = 0; x < piece->GetImageWidth(); ++x) {
        ASSERT_EQ(piece->BitmapGetPixel(x, y), Cell(left + x, y))
            << which << " piece " << number << " at " << x << "," << y;
      }
    }
  }
}

TEST(CutByKey, SeparatorColumnsSplitTheStripAndBelongToNoPiece) {
  SkinAtlas atlas;
  // 131 = 6 * 21 + 5: five separators leave six pieces of 21, and piece n starts at (n - 1) * 22,
  // so piece 2 covers columns 22 to 42.
  ASSERT_EQ(atlas.Load(Strip(131, 16, {21, 43, 65, 87, 109})), 6);
  EXPECT_EQ(atlas.TotalWidth(), 131);
  EXPECT_EQ(atlas.TotalHeight(), 16);
  for (int number = 1; number <= 6; ++number) {
    EXPECT_EQ(atlas.PieceWidth(number), 21);
    EXPECT_EQ(atlas.PieceHeight(number), 16);
    ExpectPieceFrom(atlas, number, (number - 1) * 22);
  }
  // Numbers start at 1; 0 and 7 lie outside and give no bytes, width 0 and no bitmap.
  EXPECT_TRUE(atlas.GetPiece(0).empty());
  EXPECT_TRUE(atlas.GetPiece(7).empty());
  EXPECT_EQ(atlas.PieceWidth(7), 0);
  Bitmap none;
  EXPECT_FALSE(atlas.PieceBitmap(0, none));
  EXPECT_FALSE(atlas.PieceBitmap(7, none));
}

TEST(CutByKey, EdgeCasesOfTheSeparators) {
  SkinAtlas atlas;
  EXPECT_EQ(atlas.Load(Strip(30, 5, {})), 1) << "no separator: one piece of the full width";
  EXPECT_EQ(atlas.PieceWidth(1), 30);

  // Separators at 1 and 20 in 30 columns give pieces 0, 2 to 19 and 21 to 29, widths 1, 18 and 9.
  EXPECT_EQ(atlas.Load(Strip(30, 5, {1, 20})), 3);
  EXPECT_EQ(atlas.PieceWidth(1), 1) << "a separator at x = 1 leaves column 0 alone";
  ExpectPieceFrom(atlas, 2, 2);
  EXPECT_EQ(atlas.PieceWidth(3), 9);

  // The key is passed as RGB without alpha and matches the opaque 0xFF7F007F pixel at column 10.
  EXPECT_EQ(atlas.Load(Strip(30, 5, {10}, 0xFF7F007F), 0x7F007F), 2) << "another key colour";
  EXPECT_EQ(atlas.Load(Strip(30, 5, {10}, 0xFF7F007F)), 1) << "magenta key: 0x7F007F is no separator";
  // Every separator ends a piece in its place: adjacent separators, and one in the last
  // column, leave an empty piece, so later numbers do not shift.
  ASSERT_EQ(atlas.Load(Strip(30, 5, {10, 11, 29})), 4);
  const int widths[] = {10, 0, 17, 0};
  for (int number = 1; number <= 4; ++number) {
    EXPECT_EQ(atlas.PieceWidth(number), widths[number - 1]) << "piece " << number;
    EXPECT_EQ(atlas.PieceHeight(number), 5) << "piece " << number;
    // An empty piece keeps the strip's height but has no bytes and no bitmap.
    EXPECT_EQ(atlas.GetPiece(number).empty(), widths[number - 1] == 0) << "piece " << number;
    Bitmap drawn;
    EXPECT_EQ(atlas.PieceBitmap(number, drawn), widths[number - 1] != 0) << "piece " << number;
  }
  ExpectPieceFrom(atlas, 3, 12);
  EXPECT_EQ(atlas.TotalWidth(), 30);
  EXPECT_EQ(atlas.Load({}), 0);
  EXPECT_EQ(atlas.Load({1, 2, 3}), 0);
}

TEST(SkinAtlasPieces, AddRemoveAndSplit) {
  SkinAtlas atlas;
  // Empty bytes add nothing and return 0; otherwise the new count is returned, and TotalWidth
  // becomes the sum of the widths, 7 + 5.
  EXPECT_EQ(atlas.AddPiece({}), 0);
  EXPECT_EQ(atlas.AddPiece(Strip(7, 4, {})), 1);
  EXPECT_EQ(atlas.AddPiece(Strip(5, 4, {})), 2);
  EXPECT_EQ(atlas.TotalWidth(), 12);
  EXPECT_EQ(atlas.GetPiece(2), Strip(5, 4, {})) << "an added piece keeps its own bytes";
  ExpectPieceFrom(atlas, 2, 0);
  // Removing a number past the end fails; removing piece 1 moves the 5-wide piece to number 1.
  EXPECT_FALSE(atlas.RemovePiece(3));
  EXPECT_TRUE(atlas.RemovePiece(1));
  EXPECT_EQ(atlas.Count(), 1);
  EXPECT_EQ(atlas.TotalWidth(), 5);

  // A split replaces what the atlas held: 25 columns in steps of 10 give widths 10, 10 and 5, not
  // four pieces after the one left over.
  EXPECT_EQ(atlas.SplitColumns(Strip(25, 6, {}), 10, false), 3);
  EXPECT_EQ(atlas.PieceWidth(3), 5) << "the last piece is what is left";
  ExpectPieceFrom(atlas, 2, 10);

  // 25 rows in steps of 10 give heights 10, 10 and 5, each the full 12 wide.
  EXPECT_EQ(atlas.SplitRows(Strip(12, 25, {}), 10, false), 3);
  EXPECT_EQ(atlas.PieceWidth(2), 12);
  EXPECT_EQ(atlas.PieceHeight(3), 5);
  Bitmap row_piece;
  ASSERT_TRUE(row_piece.CreateBitmapFromStream(atlas.GetPiece(2)));
  EXPECT_EQ(row_piece.BitmapGetPixel(3, 0), Cell(3, 10)) << "the second piece starts at row 10";

  // Two 20 by 20 pieces; with the last argument true piece 2 has guide lines, and slicing it gives
  // a one-pixel centre at 10, 10 and an 8 by 8 top-left corner.
  EXPECT_EQ(atlas.SplitColumns(Strip(40, 20, {}), 20, true), 2);
  EXPECT_TRUE(HasGuideLines(atlas.GetPiece(2)));
  StateSlice slice;
  StateImage::SliceImage(atlas.GetPiece(2), slice);
  EXPECT_FALSE(slice.whole) << "split pieces with guides are nine-slice pictures";
  EXPECT_EQ(slice.pieces[StateSlice::kCentre], (RectF{10, 10, 1, 1})) << "guides one pixel either side of the middle";
  EXPECT_EQ(slice.pieces[StateSlice::kTopLeft], (RectF{0, 0, 8, 8}));
}

// A failed split leaves no pieces and zero totals, whatever the atlas held before.
TEST(SkinAtlasPieces, AFailedSplitLeavesNothing) {
  struct Case {
    const char* name;
    ByteSet png;
    int step;
    bool columns;
  } cases[] = {
      {"columns, undecodable bytes", {1, 2, 3}, 10, true},
      {"rows, undecodable bytes", {1, 2, 3}, 10, false},
      {"columns, step 0", Strip(25, 6, {}), 0, true},
      {"rows, step -1", Strip(25, 6, {}), -1, false},
      {"columns, no bytes", {}, 10, true},
  };
  for (const Case& c : cases) {
    SkinAtlas atlas;
    // The atlas starts with two pieces so that clearing them on failure can be seen.
    ASSERT_EQ(atlas.SplitColumns(Strip(40, 8, {}), 20, false), 2) << c.name;
    int count = c.columns ? atlas.SplitColumns(c.png, c.step, false) : atlas.SplitRows(c.png, c.step, false);
    EXPECT_EQ(count, 0) << c.name;
    EXPECT_EQ(atlas.Count(), 0) << c.name;
    EXPECT_EQ(atlas.TotalWidth(), 0) << c.name;
    EXPECT_EQ(atlas.TotalHeight(), 0) << c.name;
  }
}

TEST(HasGuideLines, FindsMagentaOnRowOneOrColumnOneOnly) {
  struct Case {
    const char* name;
    std::set<std::pair<int, int>> dots;
    bool guided;
  } cases[] = {
      {"none", {}, false},
      {"row 0 and column 0 only", {{4, 0}, {0, 4}, {0, 0}}, false},
      {"near the left end of row 1", {{1, 1}}, true},
      {"centre of row 1", {{4, 1}}, true},
      {"just right of the middle of row 1", {{5, 1}}, true},
      {"right end of row 1", {{8, 1}}, true},
      {"middle of column 1", {{1, 3}}, true},
      {"just below the middle of column 1", {{1, 4}}, true},
      {"bottom of column 1", {{1, 6}}, true},
      {"elsewhere", {{5, 5}}, false},
  };
  for (const Case& c : cases) {
    // A 9 by 7 picture where only the listed points are magenta; across the cases only a dot in
    // row 1 or column 1 counts as a guide.
    ByteSet png = MakePng(9, 7, [&](int x, int y) { return c.dots.count({x, y}) ? kMagenta : Cell(x, y); });
    EXPECT_EQ(HasGuideLines(png), c.guided) << c.name;
  }
  EXPECT_FALSE(HasGuideLines({}));
  Bitmap guided_bitmap;
  ASSERT_TRUE(guided_bitmap.CreateBitmapFromStream(MakePng(9, 7, [](int, int) { return kMagenta; })));
  // The same all-magenta pixels saved as BMP have no guides, because only PNG bytes can be
  // nine-slice.
  ByteSet bmp = guided_bitmap.SaveImageToStream(kImageFormatBmp);
  ASSERT_FALSE(bmp.empty());
  EXPECT_FALSE(HasGuideLines(bmp)) << "only PNGs are nine-slice";
  ByteSet big = MakePng(9, 7, [](int, int) { return kMagenta; });
  // Zero bytes appended after IEND keep the picture decodable, so the refusal comes from the byte
  // count alone.
  big.resize(1024001, 0);  // trailing bytes after IEND still decode
  Bitmap decodes;
  ASSERT_TRUE(decodes.CreateBitmapFromStream(big));
  EXPECT_FALSE(HasGuideLines(big)) << "a picture of 1,024,001 bytes is never nine-slice";
}

TEST(MarksAtlas, StartUpCutsTheCheckMarkStripIntoSixPieces) {
  // StartToolkit fills MarksAtlas; its geometry matches the 131-wide strip of the first CutByKey
  // test, six pieces of 21 by 16.
  StartToolkit(GetModuleHandleA(nullptr));
  SkinAtlas& marks = MarksAtlas();
  ASSERT_EQ(marks.Count(), 6);
  EXPECT_EQ(marks.TotalWidth(), 131);
  for (int number = 1; number <= 6; ++number) {
    EXPECT_EQ(marks.PieceWidth(number), 21);
    EXPECT_EQ(marks.PieceHeight(number), 16);
  }
  // The normal box (piece 5) has an opaque border and the large mark (piece 1) some ink.
  Bitmap box, mark;
  ASSERT_TRUE(box.CreateBitmapFromStream(marks.GetPiece(5)));
  EXPECT_EQ(box.BitmapGetPixel(4, 5) >> 24, 0xFFu);
  EXPECT_EQ(box.BitmapGetPixel(0, 0), kTransparent);
  ASSERT_TRUE(mark.CreateBitmapFromStream(marks.GetPiece(1)));
  EXPECT_EQ(mark.BitmapGetPixel(10, 8) >> 24, 0xFFu);
  StopToolkit();
}

}  // namespace
