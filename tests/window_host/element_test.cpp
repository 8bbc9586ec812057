// The element base: event routines, children, caption, visibility propagation, overlap,
// routines called with a different number of arguments, and routine timers.
#include <gtest/gtest.h>

#include <memory>

#include "probe.h"

namespace {

// RoutineCall passes only as many words as it is given, so the missing ones read as zero: {5} sums
// to 5 + 0 + 0 = 5. Words past the third are never read: 1 + 2 + 3 = 6. A null array with a count
// of 3 still sums to 0, and an empty Routine returns 0 instead of being invoked.
TEST(Routine, MissingArgumentsReadAsZeroAndExtraOnesAreIgnored) {
  Routine sum = [](RoutineArgs args) { return args[0] + args[1] + args[2]; };
  RoutineWord one[] = {5};
  RoutineWord five[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(RoutineCall(sum, one, 1), 5);
  EXPECT_EQ(RoutineCall(sum, five, 5), 6);
  EXPECT_EQ(RoutineCall(sum, nullptr, 3), 0);
  EXPECT_EQ(RoutineCall(Routine(), five, 5), 0) << "no routine";
}

TEST(Routine, TimerTicksReachTheirRoutineThroughTheTable) {
  HWND window = CreateTestWindow(40, 40);
  int ticks = 0;
  UINT_PTR seen_id = 0;
  // The routine receives the window as a word in args[0] and the timer id in args[2], so it can
  // find and stop its own timer from inside the tick.
  ASSERT_TRUE(StartRoutineTimer(window, 42, 1, [&](RoutineArgs args) {
    ++ticks;
    seen_id = static_cast<UINT_PTR>(args[2]);
    StopRoutineTimer(WordToWindow(args[0]), seen_id);  // stopping itself while it runs
    return 0;
  }));
  // The table holds the entry before the first tick; after the routine stops itself it must be
  // gone (count 0), and only one tick may have arrived.
  EXPECT_EQ(RoutineTimerCount(window), 1);
  MSG message;
  while (ticks == 0 && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(seen_id, 42u);
  EXPECT_EQ(RoutineTimerCount(window), 0);
  DestroyWindow(window);
}

// The click routine is stored under kind 4, as the last check shows; 17, -1 and an unset kind 7
// all give an empty routine rather than failing.
TEST(UiElement, EventRoutinesOutsideTheKindsAreEmpty) {
  UiElement element;
  element.SetOnClick([](RoutineArgs) { return 7; });
  EXPECT_FALSE(element.GetEventRoutine(17));
  EXPECT_FALSE(element.GetEventRoutine(-1));
  EXPECT_FALSE(element.GetEventRoutine(7));
  EXPECT_EQ(RoutineCall(element.GetEventRoutine(4), {1}), 7);
}

// AddChild keeps duplicates in order. Removing an absent number (9) changes nothing, and
// RemoveChild(3) drops only the first 3, leaving {5, 3}. Caption hands back a copy, and copying
// the element copies its text, so neither edit reaches the original.
TEST(UiElement, ChildrenAndCaptionAreValues) {
  UiElement element;
  for (int child : {3, 5, 3}) element.AddChild(child);
  element.RemoveChild(9);
  EXPECT_EQ(element.GetChildren(), (std::vector<int>{3, 5, 3}));
  element.RemoveChild(3);
  EXPECT_EQ(element.GetChildren(), (std::vector<int>{5, 3}));
  EXPECT_FALSE(element.GetText().has_value()) << "absent until set";
  element.StoreText("标题");
  Text copy = element.Caption();
  copy += "x";
  EXPECT_EQ(element.Caption(), "标题");
  UiElement clone = element;
  clone.StoreText("other");
  EXPECT_EQ(element.Caption(), "标题");
}

class ElementTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateTestWindow(200, 150);
    ASSERT_EQ(skin_.CreateOn(window_), window_);
    parent_ = Add("P", {10, 10, 100, 100}, 0);
    child_ = Add("C", {20, 20, 40, 40}, parent_);
    hidden_child_ = Add("H", {50, 50, 60, 60}, parent_);
    // Place with a parent is not enough for the parent to list them; AddChild links C and H
    // explicitly, and H is then hidden by its own choice.
    Element(parent_).AddChild(child_);
    Element(parent_).AddChild(hidden_child_);
    Element(hidden_child_).ApplyVisibility(0, 1, 0);
  }
  void TearDown() override { DestroyWindow(window_); }

  // A probe that passes WM_SHOWWINDOW from its parent on to its own visibility.
  class TreeElement : public ProbeElement {
   public:
    using ProbeElement::ProbeElement;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
      // The show flag comes from wparam and HIWORD(lparam) is passed on as the fourth argument, so
      // a parent's visibility change reaches this probe's own state.
      if (message == WM_SHOWWINDOW) ApplyVisibility(static_cast<int>(wparam), 1, 0, HIWORD(lparam));
      return ProbeElement::HandleMessage(window, message, wparam, lparam);
    }
  };

  int Add(const char* name, const RECT& rect, int parent) {
    elements_.push_back(std::make_unique<TreeElement>(name, &log_));
    ProbeOptions options;
    options.parent = parent;
    return elements_.back()->Place(window_, rect, options);
  }
  // Element(n) indexes elements_[n - 1], so the numbers Place returns must start at 1 and follow
  // the order of Add.
  ProbeElement& Element(int number) { return *elements_[number - 1]; }
  bool EffectiveVisible(int number) {
    // Reads the window's own element table, not the probe, so it checks what the host computed.
    return FindElement(window_, number)->effective_visible;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  std::vector<std::unique_ptr<ProbeElement>> elements_;
  std::vector<std::string> log_;
  int parent_ = 0, child_ = 0, hidden_child_ = 0;
};

TEST_F(ElementTreeTest, HidingAParentHidesItsChildrenAndShowingItKeepsTheirOwnChoice) {
  Element(parent_).ApplyVisibility(0, 1, 0);
  EXPECT_FALSE(EffectiveVisible(child_));
  EXPECT_FALSE(EffectiveVisible(hidden_child_));
  Element(parent_).ApplyVisibility(1, 1, 0);
  EXPECT_TRUE(EffectiveVisible(parent_));
  EXPECT_TRUE(EffectiveVisible(child_));
  EXPECT_FALSE(EffectiveVisible(hidden_child_)) << "hidden by itself stays hidden";
}

// S (30..70) overlaps C (20..40) under the same parent. O also overlaps both but has parent 0, so
// it is not a sibling. H (50..60) overlaps S but is hidden, so S lists only C.
TEST_F(ElementTreeTest, OverlapListsOnlyVisibleSiblingsTopFirst) {
  int sibling_below = child_;
  int sibling_above = Add("S", {30, 30, 70, 70}, parent_);
  Add("O", {25, 25, 35, 35}, 0);  // another parent
  EXPECT_EQ(Element(sibling_below).GetOverlapping(sibling_below), std::vector<int>{sibling_above});
  EXPECT_EQ(Element(sibling_above).GetOverlapping(sibling_above), std::vector<int>{sibling_below})
      << "the hidden sibling H is not listed";
}

}  // namespace
