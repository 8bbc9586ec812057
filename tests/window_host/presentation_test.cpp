// What the drawn controls need of the window host's presentation: nothing on the screen
// before the first show, any rectangle presented on its own, the re-entry guard, and
// layered updates at a given position, size and source point.
#include <gtest/gtest.h>

#include <memory>

#include "probe.h"

namespace {

constexpr BufferPixel kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

class PresentationTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 120, kHeight = 90;

  void SetUp() override {
    window_ = CreateTestWindow(kWidth, kHeight);
    SkinOptions options;
    options.background_colour = 0x00ff00;
    options.show_caption = false;  // the checked pixels are the background's and the elements'
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
  }
  void TearDown() override {
    DestroyWindow(window_);
    PumpMessages();
  }
  void Show() {
    ShowWindow(window_, SW_SHOWNA);
    PumpMessages();
  }
  BufferPixel Pixel(int x, int y) { return skin_.CompositeCache().PixelAt(x, y); }

  HWND window_ = nullptr;
  SkinWindow skin_;
  // Lives until after TearDown: destroying the window still sends its elements WM_DESTROY.
  ProbeElement element_{"E", nullptr};
};

TEST_F(PresentationTest, NothingReachesTheScreenBeforeTheFirstShow) {
  ProbeElement& element = element_;
  element.Place(window_, {10, 10, 40, 40});
  skin_.RepaintAllAndPresent();
  skin_.PresentElement(element.GetIndex());
  PresentHostRect(window_, RECT{0, 0, 50, 50});
  EXPECT_EQ(skin_.Presentations(), 0);
  EXPECT_TRUE(skin_.CompositeCache()) << "composed all the same, ready for the first show";
  Show();
  EXPECT_EQ(GetPropA(window_, "Fc_Ckscxswc"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(skin_.Presentations(), 1) << "the first show presents one full frame";
}

TEST_F(PresentationTest, AMovedControlPresentsTheUnionOfItsOldAndNewRectangles) {
  ProbeOptions red;
  red.colour = kRed;
  ProbeElement& element = element_;
  int number = element.Place(window_, {10, 10, 30, 30}, red);
  Show();
  ASSERT_EQ(Pixel(15, 15), kRed);
  // The control moves: its entry gets the new rectangle, then the union is presented.
  RECT old_rect = FindElement(window_, number)->rect, new_rect = {60, 40, 80, 60}, both;
  FindElement(window_, number)->rect = new_rect;
  UnionRect(&both, &old_rect, &new_rect);
  int presentations = skin_.Presentations();
  PresentHostRect(window_, both);
  EXPECT_EQ(skin_.Presentations(), presentations + 1);
  EXPECT_EQ(Pixel(15, 15), kGreen) << "the old place shows the background again";
  EXPECT_EQ(Pixel(65, 45), kRed) << "the new place shows the control";
}

TEST_F(PresentationTest, APresentationUnderWayIsNotEnteredAgain) {
  Show();
  int presentations = skin_.Presentations();
  SetPropA(window_, "Fc_Gxzy", reinterpret_cast<HANDLE>(1));  // a control is updating its part
  PresentHostRect(window_, RECT{0, 0, 20, 20});
  EXPECT_EQ(skin_.Presentations(), presentations);
  RemovePropA(window_, "Fc_Gxzy");
  PresentHostRect(window_, RECT{0, 0, 20, 20});
  EXPECT_EQ(skin_.Presentations(), presentations + 1);
  EXPECT_EQ(GetPropA(window_, "Fc_Gxzy"), nullptr) << "cleared after the presentation";
}

TEST_F(PresentationTest, ALayeredUpdateTakesAPositionASizeAndASourcePoint) {
  Show();
  Buffer frame(200, 200);
  frame.Fill(RECT{0, 0, 200, 200}, kRed);
  ASSERT_TRUE(UpdateLayered(window_, frame.dc(), 255, 30, 40, 60, 50, 10, 20));
  RECT rect;
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, 40);
  EXPECT_EQ(rect.right - rect.left, 60);
  EXPECT_EQ(rect.bottom - rect.top, 50);
  EXPECT_FALSE(UpdateLayered(window_, nullptr, 255, 30, 40, 60, 50)) << "no source";
}

}  // namespace
