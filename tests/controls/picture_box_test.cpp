// Picture boxes: placements, background over the picture, and the slideshow's timers.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "ui/controls/picture_box.h"
#include "ui/core/routine.h"

namespace {

using PictureBoxTest = HostFixture;

// A 10 x 6 opaque red PNG, saved by GDI+ itself.
ByteSet RedPicture(int width = 10, int height = 6) {
  Bitmap bitmap;
  Graphics graphics;
  // An empty ByteSet on any failure; Placements asserts that it is not empty.
  if (!bitmap.CreateBitmap(width, height) || !graphics.CreateFromImage(bitmap)) return {};
  graphics.Clear(0xFFFF0000);
  graphics.Delete();
  return bitmap.SaveImageToStream(kImageFormatPng);
}

TEST_F(PictureBoxTest, Placements) {
  struct Case {
    PictureBox::Placement placement;
    POINT inside, outside;
  };
  // A 10 x 6 picture in a 40 x 20 box: top right covers x 30 to 39, and centred covers x 15 to 24
  // and y 7 to 12. Stretched and tiled fill the box, so their outside point is -1 and is skipped.
  const Case cases[] = {
      {PictureBox::Placement::kTopLeft, {1, 1}, {15, 1}},
      {PictureBox::Placement::kTopRight, {38, 1}, {20, 1}},
      {PictureBox::Placement::kCentred, {20, 10}, {2, 2}},
      {PictureBox::Placement::kStretched, {30, 14}, {-1, -1}},
      {PictureBox::Placement::kTiled, {15, 10}, {-1, -1}},
  };
  ByteSet red = RedPicture();
  ASSERT_FALSE(red.empty());
  for (const Case& c : cases) {
    PictureBox box;
    PictureBox::Options options;
    options.width = 40, options.height = 20, options.picture = red, options.placement = c.placement;
    int index = box.CreatePictureBox(host_, options);
    ASSERT_TRUE(BufferOf(index));
    EXPECT_EQ(PixelOf(index, c.inside.x, c.inside.y), 0xFFFF0000u) << static_cast<int>(c.placement);
    // 0 means transparent, because no background colour was set.
    if (c.outside.x >= 0) EXPECT_EQ(PixelOf(index, c.outside.x, c.outside.y), 0u) << static_cast<int>(c.placement);
    box.Destroy();
  }
}

TEST_F(PictureBoxTest, TheBackgroundIsDrawnOverThePicture) {
  PictureBox box;
  PictureBox::Options options;
  options.width = 40, options.height = 20, options.picture = RedPicture(), options.back_colour = 0xFFFFFF;
  options.back_alpha = 255;
  int index = box.CreatePictureBox(host_, options);
  // Opaque white wins, so the background is drawn after the picture.
  EXPECT_EQ(PixelOf(index, 1, 1), 0xFFFFFFFFu);
}

TEST_F(PictureBoxTest, AnEmptySlideshowDoesNothing) {
  PictureBox box;
  box.CreatePictureBox(host_, {});
  EXPECT_EQ(box.StartSlideshow(), 0);
  EXPECT_EQ(box.IsSlideshowRunning(), 0);
  EXPECT_EQ(RoutineTimerCount(host_), 0);
}

TEST_F(PictureBoxTest, TheSlideshowFadesAndKeepsTwoTimersAtMost) {
  // Every buffer the box made must be freed once it leaves scope.
  int baseline = Buffer::LiveCount();
  {
    PictureBox box;
    PictureBox::Options options;
    options.width = 40, options.height = 20;
    box.CreatePictureBox(host_, options);
    box.AddFrame(RedPicture(40, 20));
    box.AddFrame(RedPicture(20, 20));
    ASSERT_EQ(box.StartSlideshow(500), 1);
    // Two timers run: one for slides and one for the fade.
    EXPECT_EQ(RoutineTimerCount(host_), 2);
    box.StartSlideshow(500);  // a transition under way is stopped first
    EXPECT_EQ(RoutineTimerCount(host_), 2);
    std::vector<int> alphas;
    // Each step adds 21; the twelfth step's 252 is raised to 255, and the thirteenth ends the
    // fade, setting the alpha and the fade timer id to 0.
    for (int step = 0; step < 13; ++step) {
      box.OnTimer(nullptr, WM_TIMER, box.FadeTimerId(), 0);
      alphas.push_back(box.FadeAlpha());
    }
    EXPECT_EQ(alphas.front(), 21);
    EXPECT_EQ(alphas[11], 255) << "252 becomes 255";
    EXPECT_EQ(alphas.back(), 0) << "the thirteenth step ends the fade";
    EXPECT_EQ(box.FadeTimerId(), 0u);
    EXPECT_EQ(PixelOf(box.GetIndex(), 30, 10), 0xFFFF0000u) << "the first frame faded in";
    box.OnTimer(nullptr, WM_TIMER, box.SlideTimerId(), 0);
    EXPECT_EQ(box.FrameIndex(), 2);
    box.OnTimer(nullptr, WM_TIMER, box.SlideTimerId(), 0);
    // Frames count from 1 and wrap from the last back to 1.
    EXPECT_EQ(box.FrameIndex(), 1) << "after the last frame, the first";
    box.Visible(0);
    EXPECT_EQ(RoutineTimerCount(host_), 0) << "hidden: the timers stop";
    // Hiding stops the timers but still counts the slideshow as running, so Visible(1) restarts
    // both.
    EXPECT_EQ(box.IsSlideshowRunning(), 1);
    box.Visible(1);
    EXPECT_EQ(RoutineTimerCount(host_), 2);
    box.Destroy();
    EXPECT_EQ(RoutineTimerCount(host_), 0);
  }
  EXPECT_EQ(Buffer::LiveCount(), baseline);
}

}  // namespace
