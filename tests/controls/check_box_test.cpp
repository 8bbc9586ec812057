// The check box: the mark animation's frames.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/check_box.h"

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
