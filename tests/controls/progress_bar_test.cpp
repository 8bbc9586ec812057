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
