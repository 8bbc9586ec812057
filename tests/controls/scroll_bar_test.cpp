// The scroll bar on a real skinned host: clicks, auto-repeat, drags, the wheel, capture,
// the hover fade and the two looks, read from the element buffer.
#include <gtest/gtest.h>

#include <vector>

#include "host_fixture.h"
#include "ui/controls/scroll_bar.h"

namespace {

ScrollBar::Options AtPosition(int position) {
  ScrollBar::Options options;
  options.position = position;
  return options;
}

ScrollBar::Options AutoHide() {
  ScrollBar::Options options;
  options.auto_hide = true;
  return options;
}

class ScrollBarTest : public HostFixture {
 protected:
  // A bar at (20, 20), 14 x 100, whose routine logs every position it is given.
  int Make(ScrollBar& bar, ScrollBar::Options options = {}) {
    options.x = 20, options.y = 20;
    const int index = bar.Create(host_, options);
    bar.SetOnScroll([this](RoutineArgs args) {
      calls_.push_back(static_cast<int>(args[0]));
      return RoutineWord{0};
    });
    return index;
  }
  std::vector<int> calls_;
};

TEST_F(ScrollBarTest, ClicksStepByLineAndPage) {
  ScrollBar bar;
  ASSERT_GT(Make(bar, AtPosition(50)), 0);
  bar.ScrollPos(50);
  struct Case {
    int y;  // host coordinates; the bar spans 20 .. 120
    int position;
  } cases[] = {
      {25, 49},   // up arrow
      {110, 50},  // down arrow
      {100, 60},  // track below the thumb: a page towards the maximum
      {38, 50},   // track above the thumb: a page towards the minimum
  };
  for (const Case& c : cases) {
    Click(27, c.y);
    EXPECT_EQ(bar.ScrollPos(), c.position) << "click at " << c.y;
    EXPECT_EQ(bar.RepeatTimer(), 0u) << "released: no repeat timer";
  }
  EXPECT_EQ(calls_, (std::vector<int>{49, 50, 60, 50}));
  calls_.clear();
  bar.ScrollPos(1);
  Click(27, 25);
  EXPECT_EQ(calls_, std::vector<int>{1}) << "a step at the end still calls the routine";
}

TEST_F(ScrollBarTest, AutoRepeatStopsWithTheButton) {
  ScrollBar bar;
  ASSERT_GT(Make(bar), 0);
  Press(27, 110);  // down arrow
  EXPECT_EQ(calls_, std::vector<int>{2});
  const UINT_PTR first = bar.RepeatTimer();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(RoutineTimerCount(host_), 1);
  bar.OnTimer(nullptr, WM_TIMER, first, 0);  // the 150 ms tick
  EXPECT_EQ(calls_, (std::vector<int>{2, 3}));
  EXPECT_NE(bar.RepeatTimer(), 0u) << "re-armed while the button is down";
  EXPECT_EQ(RoutineTimerCount(host_), 1) << "the timer that ticked was killed";
  bar.OnTimer(nullptr, WM_TIMER, bar.RepeatTimer(), 0);  // a 10 ms tick
  EXPECT_EQ(calls_.size(), 3u);
  Release(27, 110);
  EXPECT_EQ(bar.RepeatTimer(), 0u);
  EXPECT_EQ(RoutineTimerCount(host_), 0);
  const std::size_t after_release = calls_.size();
  bar.OnTimer(nullptr, WM_TIMER, first, 0);  // a stale tick
  for (int i = 0; i < 20; ++i) {
    Sleep(10);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  EXPECT_EQ(calls_.size(), after_release) << "no step after the release";
}

TEST_F(ScrollBarTest, ASecondPressNeverOrphansATimer) {
  ScrollBar bar;
  ASSERT_GT(Make(bar), 0);
  Press(27, 110);
  Press(27, 110);  // no release in between (a lost WM_LBUTTONUP)
  EXPECT_EQ(RoutineTimerCount(host_), 1);
  Release(27, 110);
  EXPECT_EQ(RoutineTimerCount(host_), 0);
}

TEST_F(ScrollBarTest, DraggingTheThumb) {
  ScrollBar bar;
  ASSERT_GT(Make(bar), 0);
  // The thumb spans local y 14 .. 44 at position 1; the press is at local 20.
  struct Case {
    int to_local_y;
    int position;
  } cases[] = {{30, 22}, {40, 47}, {200, 100}, {-100, 1}};
  for (const Case& c : cases) {
    bar.ScrollPos(1);
    Press(27, 20 + 20);
    MoveTo(27, 20 + c.to_local_y);
    EXPECT_EQ(bar.ScrollPos(), c.position) << c.to_local_y;
    EXPECT_GE(bar.Layout().thumb.y, 15);
    EXPECT_LE(bar.Layout().thumb.y, 55);
    Release(27, 20 + c.to_local_y);
  }
}

TEST_F(ScrollBarTest, WheelTowardsTheUserMovesTowardsTheMaximum) {
  ScrollBar bar;
  ASSERT_GT(Make(bar), 0);
  bar.ScrollPos(50);
  MoveTo(27, 60);
  const std::pair<short, int> cases[] = {{-120, 51}, {0, 52}, {120, 51}};
  for (auto [delta, position] : cases) {
    SendMessageA(host_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(127, 160));
    EXPECT_EQ(bar.ScrollPos(), position) << delta;
  }
}

TEST_F(ScrollBarTest, NoRangeDoesNotDivide) {
  ScrollBar bar;
  ASSERT_GT(Make(bar), 0);
  bar.SetScrollRange(5, 5);
  EXPECT_EQ(bar.ScrollPos(9), 5);
  EXPECT_FLOAT_EQ(bar.Layout().thumb.y, 14);
  Click(27, 110);
  Press(27, 40);
  MoveTo(27, 90);
  Release(27, 90);
  EXPECT_EQ(bar.ScrollPos(), 5);
  bar.SetScrollRange(9, 3);
  Click(27, 100);
  EXPECT_EQ(bar.ScrollPos(), 9);
}

TEST_F(ScrollBarTest, LeavingWhilePressedGivesTheCaptureBack) {
  ScrollBar bar, other;
  ASSERT_GT(Make(bar), 0);
  ScrollBar::Options second;
  second.x = 100, second.y = 20;
  ASSERT_GT(other.Create(host_, second), 0);
  int other_steps = 0;
  other.SetOnScroll([&](RoutineArgs) { return RoutineWord{++other_steps}; });
  Press(27, 110);
  ASSERT_EQ(ElementsOf(host_)->tracked.captured, bar.GetIndex());
  SendElementMessage(bar.GetIndex(), host_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(ElementsOf(host_)->tracked.captured, 0);
  EXPECT_EQ(bar.RepeatTimer(), 0u);
  EXPECT_FALSE(bar.ButtonDown());
  Click(107, 110);
  EXPECT_EQ(other_steps, 1) << "the next click reaches the element under it";
}

TEST_F(ScrollBarTest, AnAutoHideBarFadesInOnlyWhenTheHotPartChanges) {
  ScrollBar bar;
  ASSERT_GT(Make(bar, AutoHide()), 0);
  bar.Redraw();
  EXPECT_EQ(PixelOf(bar.GetIndex(), 6, 8), 0u) << "hidden until the pointer is over it";
  MoveTo(27, 40);  // the thumb
  EXPECT_EQ(bar.HotPart(), kScrollThumb);
  EXPECT_EQ(bar.AnimationCount(), 1u);
  FinishAnimations(bar);
  EXPECT_NE(PixelOf(bar.GetIndex(), 6, 8), 0u) << "the up arrow's glyph";
  MoveTo(27, 42);  // still the thumb
  EXPECT_EQ(bar.AnimationCount(), 0u) << "no new fade for the same part";
  MoveTo(27, 80);  // the track
  EXPECT_EQ(bar.AnimationCount(), 1u);
}

TEST_F(ScrollBarTest, BothLooksDrawTheirOwnGlyphs) {
  ScrollBar rounded, square;
  ASSERT_GT(Make(rounded), 0);
  ScrollBar::Options options;
  options.x = 100, options.y = 20, options.rounded = false;
  ASSERT_GT(square.Create(host_, options), 0);
  rounded.Redraw();
  square.Redraw();
  // Rounded: the dark triangle, pointing up at the top (rows 4..8) and down at the bottom.
  EXPECT_EQ(PixelOf(rounded.GetIndex(), 6, 8), 0xFF333333u);
  EXPECT_EQ(PixelOf(rounded.GetIndex(), 6, 90), 0xFF333333u);
  // Rectangular: the light blue chevron, drawn at its pixel size.
  EXPECT_EQ(PixelOf(square.GetIndex(), 5, 91), 0xFF98C1D6u);
  EXPECT_EQ(PixelOf(square.GetIndex(), 8, 6), 0xFF98C1D6u) << "turned for the up arrow";
}

}  // namespace
