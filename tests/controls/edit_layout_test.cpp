// The edit box's layout arithmetic: metrics from failed measurements, the single-line view,
// rows cut by bytes, the vertical view and the rows points land on. No case may hang.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/controls/edit_layout.h"
#include "ui/controls/edit_text.h"

namespace {

// Two bytes make one character here, so in the cases below an offset one byte past its start is
// never a boundary.
const Text kZhong = "\xD6\xD0";  // 中

TEST(EditMetrics, FailedMeasurementsUseTheFontSize) {
  struct Case {
    float size, wide_width, wide_height;
    float letter_spacing, half_width;
    // The cases expect 14.6 to become 14 but 0.5 to become 1, so the height is cut down yet kept
    // at 1 or more.
    int line_height;
  } cases[] = {
      {12, 12, 14.6f, 0, 6, 14},
      {12, 16, 16, 2, 8, 16},
      {12, 0, 0, 0, 6, 12},
      {12, NAN, -1, 0, 6, 12},
      {12, INFINITY, 13, 0, 6, 13},
      {0, 0, 0, 0, 6, 12},
      {2, 0.1f, 0.5f, -0.95f, 1, 1},
  };
  for (const Case& c : cases) {
    // A 16-pixel glyph on a 12-pixel font gives spacing (16 - 12) / 2 = 2 and half width 8. A
    // zero, NaN or infinite width gives half the size, and a size of 0 is expected to act as 12.
    const EditMetrics m = MakeEditMetrics(c.size, c.wide_width, c.wide_height);
    EXPECT_FLOAT_EQ(m.letter_spacing, c.letter_spacing) << c.size << " " << c.wide_width;
    EXPECT_FLOAT_EQ(m.half_width, c.half_width) << c.size << " " << c.wide_width;
    EXPECT_EQ(m.line_height, c.line_height) << c.size << " " << c.wide_height;
  }
}

TEST(EditLayout, RowCapacityHoldsAtLeastOneCharacter) {
  // 194 / 6 = 32.3, which is cut to 32.
  EXPECT_EQ(BytesPerRow(200 - 2 - 4, 6), 32u) << "a 200-pixel box with a border of 1";
  // 4 / 6 leaves no room, so a floor of 2 keeps one double-byte character per row; -20 gets the
  // same floor.
  EXPECT_EQ(BytesPerRow(10 - 2 - 4, 6), 2u) << "a 10-pixel box";
  EXPECT_EQ(BytesPerRow(-20, 6), 2u);
  // A half width of 0 or NaN can't divide, so the width itself comes back as the byte count.
  EXPECT_EQ(BytesPerRow(100, 0), 100u);
  EXPECT_EQ(BytesPerRow(100, NAN), 100u);
  // 154 / 16 = 9.6 rows, which is cut to 9. A box shorter than one row still shows 1, and a pitch
  // of 0 returns the height.
  EXPECT_EQ(VisibleRowCount(160 - 2 - 4, 16), 9);
  EXPECT_EQ(VisibleRowCount(3, 16), 1);
  EXPECT_EQ(VisibleRowCount(100, 0), 100);
}

TEST(EditLayout, MissingFontMeasuresHalfTheFontSizePerByte) {
  const Text text = "a" + kZhong + "b";
  const auto none = [](const Text&) { return 0.0f; };
  // The trail byte's entry repeats the lead's (6, 6), so no x lands between the halves. A failed
  // measure gives two halves of 6, which is 12.
  EXPECT_EQ(CharacterPositions(text, BuildByteTypes(text), none, 6), (std::vector<float>{0, 6, 6, 18, 24}));
  const auto huge = [](const Text&) { return 1e30f; };
  // An absurd width is refused just like a zero one.
  EXPECT_EQ(CharacterPositions(text, BuildByteTypes(text), huge, 6), (std::vector<float>{0, 6, 6, 18, 24}));
  const auto real = [](const Text& c) { return c.size() == 2 ? 13.0f : 7.0f; };
  // Real widths are used as given: 7 for each single byte and 13 for the pair.
  EXPECT_EQ(CharacterPositions(text, BuildByteTypes(text), real, 6), (std::vector<float>{0, 7, 7, 20, 27}));
}

struct Rows {
  Text text;
  std::size_t per_row;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
};

TEST(EditLayout, WrappingByBytesNeverSplitsACharacter) {
  // A row stops early rather than split a pair ("abc" + pair ends at 3). CR LF ends a row and the
  // next starts after it, so "ab\r\n" gives [0,2) and an empty [4,4). Empty text still has one
  // row. A capacity of 0 acts like 2.
  const Rows cases[] = {
      {"abcde", 4, {{0, 4}, {4, 5}}},
      {"abc" + kZhong, 4, {{0, 3}, {3, 5}}},
      {"ab" + kZhong + "c", 4, {{0, 4}, {4, 5}}},
      {"", 4, {{0, 0}}},
      {"ab\r\n", 4, {{0, 2}, {4, 4}}},
      {"a\r\n\r\nb", 4, {{0, 1}, {3, 3}, {5, 6}}},
      {kZhong + kZhong + kZhong, 2, {{0, 2}, {2, 4}, {4, 6}}},
      {"a" + kZhong, 2, {{0, 1}, {1, 3}}},
      {"a" + kZhong, 0, {{0, 1}, {1, 3}}},
  };
  for (const Rows& c : cases) {
    const auto rows = WrapRows(c.text, BuildByteTypes(c.text), c.per_row);
    ASSERT_EQ(rows.size(), c.spans.size()) << c.text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].start, c.spans[i].first) << c.text << " row " << i;
      EXPECT_EQ(rows[i].end, c.spans[i].second) << c.text << " row " << i;
    }
  }
}

TEST(EditLayout, WrapPointBelongsToTheNextRowUnlessAtItsEnd) {
  const Text text = "abcdef\r\ngh";
  const auto rows = WrapRows(text, BuildByteTypes(text), 4);  // [0,4) [4,6) [8,10)
  EXPECT_EQ(RowOfOffset(rows, 4), 1);
  // Offset 4 ends row 0 and starts row 1; it goes to row 1 unless the flag asks for a row's end.
  EXPECT_EQ(RowOfOffset(rows, 4, true), 0);
  EXPECT_EQ(RowOfOffset(rows, 6, true), 1) << "a paragraph's end is only on its last row";
  EXPECT_EQ(RowOfOffset(rows, 8, true), 2) << "nor is a paragraph's start on the row before";
  EXPECT_EQ(RowOfOffset(rows, 10), 2);
}

// Six pixels a byte: the single-line view.
std::vector<float> Uniform(std::size_t bytes) {
  std::vector<float> positions(bytes + 1);
  for (std::size_t i = 0; i <= bytes; ++i) positions[i] = 6.0f * static_cast<float>(i);
  return positions;
}

// Lets the view stop on any byte, which is right because every byte of Uniform's text is a single
// character.
std::size_t AnyBoundary(std::size_t offset, bool) { return offset; }

TEST(EditLayout, SingleLineViewFollowsTheCaret) {
  const auto positions = Uniform(20);
  struct Case {
    std::size_t start, caret;
    float width;
    std::size_t view_start, view_end;
  } cases[] = {
      {0, 20, 60, 10, 20},   // the end typed: the text scrolls left
      {10, 0, 60, 0, 10},    // Home resets the view
      {10, 15, 60, 10, 20},  // the caret already shown: no move
      {15, 15, 60, 10, 20},  // room on the right refills from the left
      {0, 20, 0, 20, 20},    // a box with no room at all
      {0, 20, -5, 20, 20},
      {0, 3, 0, 3, 4},       // at least one character shows
  };
  for (const Case& c : cases) {
    // FollowCaret takes the old start and returns a fresh view, so each case stands alone.
    const LineView view = FollowCaret(positions, c.start, c.caret, c.width, AnyBoundary);
    EXPECT_EQ(view.start, c.view_start) << c.start << " " << c.caret << " " << c.width;
    EXPECT_EQ(view.end, c.view_end) << c.start << " " << c.caret << " " << c.width;
  }
}

TEST(EditLayout, TenRowsWithFourVisible) {
  RowView view{0, 4, 10};
  // 10 - 4 + 1 = 7, because the bar counts from 1; its top position, 7, means first row 6.
  EXPECT_EQ(view.BarMaximum(), 7);
  view.ScrollTo(6);
  EXPECT_EQ(view.first, 6);
  EXPECT_EQ(view.Last(), 9) << "position 7 shows rows 7 to 10";
  view.ScrollTo(99);
  EXPECT_EQ(view.first, 6);
  view.ScrollTo(-3);
  EXPECT_EQ(view.first, 0);
  // Row 5 lies below rows 0 to 3, so the view scrolls only until it ends on row 5: 5 - 4 + 1 = 2.
  view.EnsureVisible(5);
  EXPECT_EQ(view.first, 2);
  EXPECT_FALSE(view.Shows(1));
  EXPECT_TRUE(view.Shows(5));
  // Fewer rows than fit: the bar maximum stays 1 and the last row is the text's own last row.
  RowView fits{0, 4, 2};
  EXPECT_EQ(fits.BarMaximum(), 1);
  EXPECT_EQ(fits.Last(), 1);
}

TEST(EditLayout, PointsLandOnTheirRow) {
  // Rows start at y = 3 and are 20 pixels apart; a row's text is 18 pixels high.
  struct Case {
    int first;
    float y;
    int row;
  } cases[] = {
      {0, 3, 0},     {0, 22.9f, 0}, {0, 23, 1},   {0, 82.9f, 3},
      {0, 94, 5},    // 13 below the last shown row's bottom (81): down 2 rows
      {5, -10, 2},   // 13 above the first shown row: up 3 rows
      {0, -1e9f, 0}, {0, 1e9f, 9}, {0, NAN, 0},
  };
  // Inside the shown rows a point falls in row first + (y - 3) / 20, cut down, so 82.9 gives 3.99,
  // which is row 3. The gap under a row's 18 pixels belongs to that row, so 22.9 is still row 0.
  for (const Case& c : cases) {
    const RowView view{c.first, 4, 10};
    EXPECT_EQ(RowAtY(view, c.y, 3, 20, 18), c.row) << c.first << " " << c.y;
  }
  // Far, infinite and NaN points are clamped to rows 0 to 9, and a pitch of 0 is expected to give
  // the last row.
  EXPECT_EQ(RowAtY(RowView{0, 4, 10}, 50, 3, 0, 0), 9) << "no pitch: no division by zero";
}

TEST(EditLayout, NearestCharacterBoundary) {
  const Text text = "a" + kZhong + "b";
  // A null measure is taken like one that fails, at six pixels a byte.
  const auto positions = CharacterPositions(text, BuildByteTypes(text), nullptr, 6);  // 0 6 6 18 24
  EditText edit;
  edit.SetText(text);
  // Taking boundaries from EditText keeps offset 2, the trail byte, from ever being returned.
  const auto boundary = [&](std::size_t at) { return edit.IsBoundary(at); };
  // Each x goes to the nearer boundary: 11 is under the midpoint 12 of 6 and 18, so it gives 1,
  // and 13 gives 3.
  const std::pair<float, std::size_t> cases[] = {{-5, 0}, {2, 0}, {4, 1}, {11, 1}, {13, 3}, {22, 4}, {99, 4}};
  for (auto [x, offset] : cases) EXPECT_EQ(OffsetAtX(positions, 0, 4, x, boundary), offset) << x;
}

}  // namespace
