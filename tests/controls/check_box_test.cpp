// The check box: the mark animation's frames.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/check_box.h"
#include "ui/core/routine.h"

namespace {

// The frames shown, the first one included, until the sequence ends.
std::vector<int> Frames(MarkAnimation& animation) {
  std::vector<int> frames = {animation.Frame()};
  while (animation.Step()) frames.push_back(animation.Frame());
  frames.push_back(animation.Frame());
  return frames;
}

TEST(MarkAnimation, FrameSequences) {
  MarkAnimation animation;
  animation.Start(true);
  EXPECT_EQ(animation.FrameScale(), 60);
  EXPECT_EQ(Frames(animation), (std::vector<int>{4, 3, 1, 3})) << "checking ends on the mark";
  EXPECT_FALSE(animation.Running());
  animation.Start(false);
  EXPECT_EQ(Frames(animation), (std::vector<int>{1, 3, 4, 0})) << "unchecking ends on nothing";
  EXPECT_FALSE(animation.Running());
}

TEST(MarkAnimation, TheSmallMarkIsSmallerWhenUnchecking) {
  MarkAnimation animation;
  animation.Start(false);
  animation.Step();
  animation.Step();
  ASSERT_EQ(animation.Frame(), 4);
  EXPECT_EQ(animation.FrameScale(), 50);
}

TEST(MarkAnimation, StartingAgainRestartsFromTheFirstFrame) {
  MarkAnimation animation;
  animation.Start(true);
  animation.Step();
  EXPECT_EQ(animation.Start(false), 1);
  EXPECT_EQ(animation.GetDirection(), MarkAnimation::Direction::kUnchecking);
  EXPECT_EQ(Frames(animation), (std::vector<int>{1, 3, 4, 0}));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The check box on a host

#include "host_fixture.h"
#include "ui/controls/button.h"

namespace {

class CheckBoxTest : public HostFixture {
 public:
  void SetUp() override {
    HostFixture::SetUp();
    CheckBox::Options options;
    options.x = 10, options.y = 10, options.text = "同意Quillon的", options.checked = true;
    box_index_ = box_.CreateCheckBox(host_, options);
    Button::Options install;
    install.x = 200, install.y = 150, install.text = "安装";
    install_.CreateFlat(host_, install);
    // "安装" follows the box through its change routine.
    box_.SetOnChange([this](RoutineArgs args) { return install_.Disabled(args[1] ? 0 : 1); });
  }
  CheckBox box_;
  Button install_;
  int box_index_ = 0;
};

struct Sequence {
  const char* name;
  void (*run)(CheckBoxTest&);
  int checked_after;  // the box starts checked
};

TEST_F(CheckBoxTest, TheBoxAndInstallStayInStep) {
  const Sequence sequences[] = {
      {"a click", [](CheckBoxTest& t) { t.Click(20, 20); }, 0},
      {"press on the box, release outside", [](CheckBoxTest& t) { t.Press(20, 20), t.Release(150, 120); }, 1},
      {"press outside, release on the box", [](CheckBoxTest& t) { t.Press(150, 120), t.Release(20, 20); }, 1},
      {"a fast double click: two toggles", [](CheckBoxTest& t) { t.DoubleClick(20, 20); }, 1},
      {"Checked(1, set) twice", [](CheckBoxTest& t) { t.box_.Checked(1), t.box_.Checked(1); }, 1},
      {"two clicks", [](CheckBoxTest& t) { t.Click(20, 20), t.MoveTo(150, 120), t.Click(20, 20); }, 1},
  };
  for (const Sequence& sequence : sequences) {
    box_.Checked(1);
    MoveTo(150, 120);  // away from the box
    sequence.run(*this);
    EXPECT_EQ(box_.Checked(), sequence.checked_after) << sequence.name;
    EXPECT_EQ(install_.Disabled(), box_.Checked() ? 0 : 1) << sequence.name;
    EXPECT_LE(RoutineTimerCount(host_), 1) << sequence.name;
  }
}

// What the system sends to a CS_DBLCLKS window for one click, for two clicks 100 ms apart
// (within the double-click time: the second press arrives as WM_LBUTTONDBLCLK), and for two
// clicks further apart than that; the count of toggles the box makes.
TEST_F(CheckBoxTest, EveryPressOnTheBoxTogglesOnItsRelease) {
  struct Case {
    const char* name;
    std::vector<UINT> messages;
    int toggles;
  };
  const Case cases[] = {
      {"a click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, 1},
      {"two clicks 100 ms apart (a double click)", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 2},
      {"two slow clicks", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}, 2},
  };
  for (const Case& c : cases) {
    int toggles = 0;
    box_.SetOnChange([&](RoutineArgs) { return ++toggles, 1; });
    for (UINT message : c.messages) {
      MoveTo(20, 20);
      SendMessageA(host_, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(20, 20));
    }
    EXPECT_EQ(toggles, c.toggles) << c.name;
  }
}

// A picture box's tooltip rectangle follows it when the pointer enters it.
TEST_F(CheckBoxTest, APictureBoxTooltipFollowsTheBoxOnHover) {
  CheckBox pictured;
  CheckBox::Options options;
  options.x = 100, options.y = 60, options.tip = "记住选择";
  int index = pictured.CreateWithPictures(host_, options);
  ASSERT_TRUE(pictured.GetTooltip().GetTipWindow());
  RECT before = pictured.GetTooltip().GetToolRect(index);
  EXPECT_TRUE(IsRectEmpty(&before));
  SendElementMessage(index, host_, WM_MOUSEHOVER, 0, 0);
  RECT after = pictured.GetTooltip().GetToolRect(index);
  EXPECT_EQ(after.left, 100);
  EXPECT_EQ(after.top, 60);
  EXPECT_EQ(after.right, 180);
  EXPECT_EQ(after.bottom, 85);
}

// The rightmost column with dark ink in a buffer, -1 without any.
int RightmostInk(const Buffer& buffer) {
  for (int x = buffer.width() - 1; x >= 0; --x)
    for (int y = 0; y < buffer.height(); ++y) {
      BufferPixel p = buffer.PixelAt(x, y);
      if ((p >> 24) > 128 && (p & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100) return x;
    }
  return -1;
}

// The caption's layout starts at x + pw - 3 (18 with the 21-pixel box piece): its ink sits
// 18 pixels right of the same text in a label at 0.
TEST_F(CheckBoxTest, TheCaptionStartsAtThePieceWidthLessThree) {
  CheckBox plain;
  CheckBox::Options options;
  options.x = 10, options.y = 100, options.text = "条款";
  int index = plain.CreateCheckBox(host_, options);
  FinishAnimations(plain);
  Label label;
  Label::Options text;
  text.x = 10, text.y = 140, text.width = 80, text.height = 26, text.text = "条款";
  int label_index = label.Create(host_, text);
  ASSERT_TRUE(BufferOf(index) && BufferOf(label_index));
  int label_ink = RightmostInk(*BufferOf(label_index));
  ASSERT_GT(label_ink, 0);
  EXPECT_EQ(RightmostInk(*BufferOf(index)), label_ink + 18);
}

TEST_F(CheckBoxTest, ADisabledBoxDoesNotToggle) {
  box_.Disabled(1);
  SendElementMessage(box_index_, host_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendElementMessage(box_index_, host_, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(box_.Checked(), 1);
}

TEST_F(CheckBoxTest, CheckedStoresZeroOrOne) {
  EXPECT_EQ(box_.Checked(5), 1);
  EXPECT_EQ(box_.GetValue(), 1);
  EXPECT_EQ(box_.Checked(0), 0);
}

// Ticks the box's mark timer by hand, recording frames and live timers.
std::vector<int> RunMarks(CheckBox& box, HWND host, int* most_timers) {
  std::vector<int> frames = {box.Marks().Frame()};
  for (int tick = 0; tick < 10 && box.MarkTimerId(); ++tick) {
    *most_timers = std::max(*most_timers, RoutineTimerCount(host));
    box.OnTimer(nullptr, WM_TIMER, box.MarkTimerId(), 0);
    frames.push_back(box.Marks().Frame());
  }
  return frames;
}

TEST_F(CheckBoxTest, MarkFramesWithOneTimerAtMost) {
  int most = 0;
  box_.Checked(0);
  EXPECT_EQ(RunMarks(box_, host_, &most), (std::vector<int>{1, 3, 4, 0}));
  box_.Checked(1);
  box_.OnTimer(nullptr, WM_TIMER, box_.MarkTimerId(), 0);
  box_.Checked(1);  // again in the middle: the sequence restarts, the old timer stops
  EXPECT_EQ(RoutineTimerCount(host_), 1);
  EXPECT_EQ(RunMarks(box_, host_, &most), (std::vector<int>{4, 3, 1, 3}));
  EXPECT_EQ(most, 1);
  EXPECT_EQ(RoutineTimerCount(host_), 0);
  box_.OnTimer(nullptr, WM_TIMER, 12345, 0);  // an unknown timer changes nothing
  EXPECT_EQ(box_.Marks().Frame(), 3);
}

TEST_F(CheckBoxTest, TheMarkShowsInTheBuffer) {
  FinishAnimations(box_);
  box_.Checked(0);
  int most = 0;
  RunMarks(box_, host_, &most);
  const Buffer* unchecked = BufferOf(box_index_);
  ASSERT_TRUE(unchecked);
  std::vector<BufferPixel> before;
  for (int x = 0; x < 21; ++x) before.push_back(unchecked->PixelAt(x, 12));
  box_.Checked(1);
  RunMarks(box_, host_, &most);
  std::vector<BufferPixel> after;
  for (int x = 0; x < 21; ++x) after.push_back(BufferOf(box_index_)->PixelAt(x, 12));
  EXPECT_NE(before, after);
}

}  // namespace
