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
      {"a fast double click", [](CheckBoxTest& t) { t.DoubleClick(20, 20); }, 0},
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
