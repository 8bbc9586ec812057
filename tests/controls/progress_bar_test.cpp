// The progress bar's arithmetic: fill widths, the highlight's cut and the percentage.
#include <gtest/gtest.h>

#include "ui/controls/progress_bar.h"

namespace {

struct FillCase {
  int value, maximum, width, fill;
};

TEST(ProgressFill, WidthsOnA350PixelBar) {
  // The pixels per step are a 32-bit float (0.2857143), so 1 / step is 3.4999998 and
  // rounds to 3; at extended precision it would be 3.5 and round to 4.
  const FillCase cases[] = {
      {0, 100, 350, 0},    {1, 100, 350, 3},    {2, 100, 350, 7},     {7, 100, 350, 24},
      {21, 100, 350, 73},  {50, 100, 350, 175}, {99, 100, 350, 346},  {100, 100, 350, 350},
      {3, 0, 350, 0},      {5, -10, 350, 0},    {5, 100, 0, 0},       {150, 100, 350, 525},
      {-1, 100, 350, -3},
  };
  for (const FillCase& c : cases)
    EXPECT_EQ(ProgressFillWidth(c.value, c.maximum, c.width), c.fill)
        << c.value << " of " << c.maximum << " on " << c.width;
}

TEST(ProgressFill, TheHighlightCutUsesTheUnnarrowedQuotient) {
  EXPECT_EQ(ProgressGlintWidth(1, 100, 350), 4) << "1 / (100 / 350) is 3.5 exactly enough";
  EXPECT_EQ(ProgressGlintWidth(2, 100, 350), 7);
  EXPECT_EQ(ProgressGlintWidth(100, 100, 350), 350);
  EXPECT_EQ(ProgressGlintWidth(1, 0, 350), 0);
}

TEST(ProgressFill, Percentages) {
  EXPECT_EQ(ProgressPercent(0, 100), 0);
  EXPECT_EQ(ProgressPercent(100, 100), 100);
  EXPECT_EQ(ProgressPercent(1, 3), 33);
  EXPECT_EQ(ProgressPercent(2, 3), 67);
  EXPECT_EQ(ProgressPercent(1, 8), 13) << "12.5 rounds up";
  EXPECT_EQ(ProgressPercent(7, 0), 0) << "no division by zero";
}

TEST(ProgressFill, ToolkitRoundingKeepsTheSign) {
  EXPECT_EQ(ToolkitRound(2.5), 3);
  EXPECT_EQ(ToolkitRound(-2.5), -3);
  EXPECT_EQ(ToolkitRound(2.4999999), 2);
  EXPECT_EQ(ToolkitRound(0.4999999999995), 1) << "1e-12 is added to the magnitude";
  EXPECT_EQ(ToolkitRound(1e30), 2147483647);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The bar on a host

#include "host_fixture.h"

namespace {

using ProgressBarTest = HostFixture;

// The last column of the bar's buffer whose pixel at mid-height is the bar colour's blue
// channel dominant, i.e. the filled part; -1 when none.
int FilledColumns(const Buffer& buffer) {
  int last = -1;
  for (int x = 0; x < buffer.width(); ++x) {
    BufferPixel p = buffer.PixelAt(x, buffer.height() / 2);
    int red = (p >> 16) & 0xFF, blue = p & 0xFF;
    if ((p >> 24) > 100 && blue > red + 40) last = x;
  }
  return last + 1;
}

TEST_F(ProgressBarTest, TheFilledPartFollowsTheValue) {
  ProgressBar bar;
  ProgressBar::Options options;
  options.width = 300, options.height = 10, options.shape = ProgressBar::Shape::kRectangle;
  options.track_alpha = 0;
  int index = bar.CreateProgressBar(host_, options);
  ASSERT_GT(index, 0);
  for (int value : {0, 2, 50, 100}) {
    bar.Position(value);
    ASSERT_TRUE(BufferOf(index));
    // The track's outline covers the last column.
    EXPECT_EQ(FilledColumns(*BufferOf(index)), std::min(ProgressFillWidth(value, 100, 300), 299)) << value;
  }
}

TEST_F(ProgressBarTest, AMaximumOfZeroDrawsAnEmptyBarAndZeroPercent) {
  ProgressBar bar;
  ProgressBar::Options options;
  options.maximum = 0, options.value = 5, options.show_text = true, options.width = 120, options.height = 20;
  int index = bar.CreateProgressBar(host_, options);
  ASSERT_TRUE(BufferOf(index));
  EXPECT_EQ(FilledColumns(*BufferOf(index)), 0);
  EXPECT_EQ(bar.GetMaximum(), 0);
}

TEST_F(ProgressBarTest, PositionRunsTheChangeRoutineOncePerChange) {
  ProgressBar bar;
  int index = bar.CreateProgressBar(host_, {});
  std::vector<std::pair<int, int>> calls;
  bar.SetOnChange([&](RoutineArgs args) { return calls.emplace_back(args[0], args[1]), 0; });
  bar.Position(3);
  bar.Position(3);
  bar.Position(4);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{index, 3}, {index, 4}}));
}

TEST_F(ProgressBarTest, ShowingTwiceStartsOneGlintTimer) {
  ShowWindow(host_, SW_SHOWNA);
  ProgressBar bar;
  ProgressBar::Options options;
  options.glint_style = 2;
  int index = bar.CreateProgressBar(host_, options);
  UINT_PTR first = bar.GlintTimerId();
  EXPECT_NE(first, 0u) << "created on a shown window";
  bar.Visible(1);
  bar.Visible(1);
  EXPECT_EQ(bar.GlintTimerId(), first);
  EXPECT_EQ(RoutineTimerCount(host_), 1);
  bar.OnTimer(nullptr, WM_TIMER, first, 0);  // a sweep starts
  EXPECT_NE(bar.SweepTimerId(), 0u);
  EXPECT_EQ(bar.GlintX(), -161);
  bar.Visible(0);
  EXPECT_EQ(bar.GlintTimerId(), 0u);
  EXPECT_EQ(bar.SweepTimerId(), 0u);
  EXPECT_EQ(RoutineTimerCount(host_), 0);
  (void)index;
  ShowWindow(host_, SW_HIDE);
}

}  // namespace

namespace {

// The capsule is a pill of diameter h - 1 inside (0, 0, w - 1, h - 1): its outline touches
// the middle of the top edge and of the left end, and leaves the corners empty.
TEST(PillPath, StaysInsideItsRectangle) {
  struct Case {
    int w, h;
  } cases[] = {{99, 9}, {349, 9}, {20, 15}, {6, 9}};
  for (const Case& c : cases) {
    GraphicsPath path;
    ASSERT_TRUE(path.CreatePath());
    ASSERT_TRUE(AddPillPath(path, 0, 0, c.w, c.h)) << c.w;
    RectF bounds = path.GetPathWorldBounds();
    EXPECT_NEAR(bounds.x, 0, 0.01) << c.w;
    EXPECT_NEAR(bounds.y, 0, 0.01) << c.w;
    EXPECT_NEAR(bounds.width, c.w, 0.01) << c.w;
    EXPECT_NEAR(bounds.height, std::min(c.w, c.h), 0.01) << c.w;
  }
}

TEST_F(ProgressBarTest, TheCapsuleOutlineIsAPill) {
  ProgressBar bar;
  ProgressBar::Options options;
  options.width = 100, options.height = 10, options.shape = ProgressBar::Shape::kCapsule, options.track_alpha = 0;
  int index = bar.CreateProgressBar(host_, options);
  ASSERT_TRUE(BufferOf(index));
  auto ink = [&](int x, int y) { return (PixelOf(index, x, y) >> 24) > 20; };
  EXPECT_TRUE(ink(50, 0)) << "the top edge at y 0";
  EXPECT_TRUE(ink(50, 9)) << "the bottom edge at y h - 1";
  EXPECT_TRUE(ink(0, 4) || ink(0, 5)) << "the left end";
  EXPECT_FALSE(ink(0, 0)) << "round corners";
  EXPECT_FALSE(ink(99, 0));
  EXPECT_FALSE(ink(0, 9));
}

}  // namespace
