// The scroll bar's arithmetic: parts, thumb placement, steps, drags and degenerate ranges.
#include <gtest/gtest.h>

#include "ui/controls/scroll_bar.h"

namespace {

// Lays out a 14 × 100 bar and places the thumb for the given position; every test below starts
// from it and calls PlaceThumb again after changing range, before reading thumb.y.
ScrollLayout DefaultBar(int position = 1) {
  ScrollLayout bar;
  bar.Layout(14, 100);
  bar.range.position = position;
  bar.PlaceThumb();
  return bar;
}

TEST(ScrollLayout, Parts) {
  const ScrollLayout bar = DefaultBar();
  EXPECT_EQ(PartRect(bar.up_arrow).bottom, 15);
  EXPECT_EQ(PartRect(bar.down_arrow).top, 84);
  EXPECT_EQ(PartRect(bar.thumb).left, 1);
  EXPECT_EQ(PartRect(bar.thumb).right, 13);
  struct Case {
    float x, y;
    ScrollPart part;
  } cases[] = {{7, 5, kScrollUpArrow}, {7, 14, kScrollThumb}, {7, 44, kScrollThumb}, {7, 60, kScrollTrack},
               {7, 90, kScrollDownArrow}, {14, 99, kScrollDownArrow}, {20, 50, kScrollOutside}, {7, 101, kScrollOutside}};
  // Y 14 lies inside the up arrow's rectangle too (its bottom is 15), yet it reads as the thumb; x
  // 14 on the right edge still hits the down arrow, and x 20 or y 101 falls outside.
  for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.x, c.y), c.part) << c.x << "," << c.y;
}

TEST(ScrollLayout, ThumbSpansTheTravel) {
  // Position 50 is 49 of 99 steps over 40 pixels of travel (14 to 54), about 19.8 pixels, and the
  // expected y is the whole pixel 33; positions below 1 or above 100 pin the thumb to an end.
  const std::pair<int, float> cases[] = {{1, 14}, {100, 54}, {50, 33}, {-5, 14}, {500, 54}};
  for (auto [position, y] : cases) EXPECT_FLOAT_EQ(DefaultBar(position).thumb.y, y) << position;
  ScrollLayout bar = DefaultBar();
  bar.range = {50, 60, 60};
  bar.PlaceThumb();
  EXPECT_FLOAT_EQ(bar.thumb.y, 54) << "counted from the minimum, not from 1";
}

TEST(ScrollLayout, NoRangeOrNoTravelPutsTheThumbAtTheTop) {
  // The second range has its minimum 9 above its maximum 3; in both there is no room to move, so
  // the drag and the step must leave the position at the minimum.
  for (ScrollRange range : {ScrollRange{5, 5, 5}, ScrollRange{9, 3, 7}}) {
    ScrollLayout bar = DefaultBar();
    bar.range = range;
    bar.PlaceThumb();
    EXPECT_FLOAT_EQ(bar.thumb.y, 14);
    bar.DragThumb(20);
    EXPECT_EQ(bar.range.position, range.minimum);
    bar.Step(kScrollLineDown, true);
    EXPECT_EQ(bar.range.position, range.minimum);
  }
  ScrollLayout short_bar;
  // At 40 high there is no travel left between the arrows, so the thumb stays at the top and a
  // drag gives the range's first value.
  short_bar.Layout(14, 40);
  short_bar.PlaceThumb();
  EXPECT_FLOAT_EQ(short_bar.thumb.y, 14);
  short_bar.DragThumb(5);
  EXPECT_EQ(short_bar.range.position, 1);
}

TEST(ScrollLayout, Steps) {
  struct Case {
    int from;
    ScrollMode mode;
    bool towards_maximum;
    int to, inside;
  } cases[] = {
      {1, kScrollLineUp, false, 1, 0},    {1, kScrollLineDown, false, 2, 1}, {100, kScrollLineDown, false, 100, 0},
      {50, kScrollPage, true, 60, 1},     {95, kScrollPage, true, 100, 0},   {5, kScrollPage, false, 1, 0},
      {50, kScrollWheel, true, 51, 1},    {50, kScrollWheel, false, 49, 1},  {50, kScrollIdle, true, 50, 1},
      {300, kScrollLineUp, false, 100, 0},  // stored outside the range: clamped on the next step
  };
  // The line modes pick their direction themselves, so towards_maximum matters only for page and
  // wheel; InsideRange is 0 after a step that hit an end or was clamped to it, and idle keeps 1.
  for (const Case& c : cases) {
    ScrollLayout bar = DefaultBar(c.from);
    bar.Step(c.mode, c.towards_maximum);
    EXPECT_EQ(bar.range.position, c.to) << c.from << " mode " << c.mode;
    EXPECT_EQ(bar.InsideRange(), c.inside) << c.from << " mode " << c.mode;
  }
}

TEST(ScrollLayout, DragPosition) {
  // Height 100, thumb 30, range 1..100: trunc(2.5 x (thumb y - 15)), clamped to 1..100.
  const std::pair<float, int> cases[] = {{15, 1}, {16, 2}, {25, 25}, {54, 97}, {55, 100}, {80, 100}, {-30, 1}};
  for (auto [y, position] : cases) {
    ScrollLayout bar = DefaultBar();
    // With the thumb set at 15, the argument y − 15 makes the case's y the place the drag aims
    // for; the two checks below hold the thumb inside 15 .. 55 even for y 80 or −30.
    bar.thumb.y = 15;
    bar.DragThumb(y - 15);
    EXPECT_EQ(bar.range.position, position) << y;
    EXPECT_GE(bar.thumb.y, 15);
    EXPECT_LE(bar.thumb.y, 55);
  }
}

}  // namespace
