// Composite pixels read from the composite cache: rounded corners, clipping at the frame,
// negative element positions, partial composition, the cross-fade, buffer counts, the
// window region and the glow text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "probe.h"
#include "tests/support/test_files.h"

namespace {

constexpr Argb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
unsigned Alpha(Argb pixel) { return pixel >> 24; }
unsigned BlueOf(Argb pixel) { return pixel & 0xFF; }

class CompositorTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 120, kHeight = 90;

  void TearDown() override {
    if (window_) DestroyWindow(window_);
    PumpMessages();
  }

  void Skin(SkinOptions options) {
    window_ = CreateTestWindow(kWidth, kHeight);
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
  }
  static SkinOptions Opaque(COLORREF colour) {
    SkinOptions options;
    options.background_colour = static_cast<int>(colour);
    return options;
  }

  ProbeElement& Add(const RECT& rect, Argb colour) {
    elements_.push_back(std::make_unique<ProbeElement>("E", nullptr));
    ProbeOptions options;
    options.colour = colour;
    elements_.back()->Place(window_, rect, options);
    return *elements_.back();
  }

  Argb Pixel(int x, int y) { return skin_.CompositeCache().PixelAt(x, y); }

  HWND window_ = nullptr;
  SkinWindow skin_;
  std::vector<std::unique_ptr<ProbeElement>> elements_;
};

TEST_F(CompositorTest, CornersOutsideARoundedLayeredOutlineAreTransparent) {
  SkinOptions options = Opaque(0x00ff00);
  options.frame = true;
  options.smooth_corners = true;
  Skin(options);
  skin_.Redraw(true, false);
  ASSERT_TRUE(skin_.CompositeCache());
  const POINT corners[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
  for (POINT corner : corners) EXPECT_EQ(Alpha(Pixel(corner.x, corner.y)), 0u) << corner.x << "," << corner.y;
  EXPECT_EQ(Pixel(kWidth / 2, kHeight - 20), kGreen) << "inside the outline the fill is opaque";
  EXPECT_EQ(skin_.IsTransparentAt(0, 0), 1);
}

TEST_F(CompositorTest, AnElementNeverPaintsOverTheFrame) {
  SkinOptions options = Opaque(0x00ff00);
  options.frame = true;
  Skin(options);
  ASSERT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "CK_bkdkd")), 2);
  Add({0, 0, kWidth, kHeight}, kRed);
  skin_.Redraw(true, false);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight - 10), kRed);
  const POINT frame[] = {{1, kHeight / 2}, {kWidth / 2, 1}, {kWidth - 2, kHeight / 2}, {kWidth / 2, kHeight - 2}};
  for (POINT point : frame) EXPECT_NE(Pixel(point.x, point.y), kRed) << point.x << "," << point.y;
}

TEST_F(CompositorTest, AnElementAtNegativeCoordinatesIsCutNotShifted) {
  Skin(Opaque(0x808080));
  ProbeElement& element = Add({-10, 20, 30, 40}, kGreen);
  // The element's own first ten columns are blue: they lie left of the window.
  WindowRegistry::Instance().Of(window_)->LiveElement(element.GetIndex())->buffer.Fill(RECT{0, 0, 10, 20}, kBlue);
  skin_.Redraw(true, false);
  EXPECT_EQ(Pixel(0, 25), kGreen);
  EXPECT_EQ(Pixel(29, 25), kGreen);
  EXPECT_NE(Pixel(30, 25), kGreen) << "the element ends at x = 30";
}

TEST_F(CompositorTest, APartialComposeChangesNothingOutsideTheDirtyRectangle) {
  Skin(Opaque(0x808080));
  ProbeElement& changed = Add({10, 10, 40, 40}, kRed);
  ProbeElement& untouched = Add({60, 10, 90, 40}, kRed);
  // Both ways an element pushes its change: the presenting one and the bare compositor.
  std::function<void()> pushes[] = {
      [&] { skin_.PresentElement(changed.GetIndex()); },
      [&] {
        ComposeRequest request;
        request.element = changed.GetIndex();
        request.partial = true;
        Buffer image = ComposeWindow(window_, request);
        ASSERT_EQ(image.PixelAt(20, 20), kBlue);
        ASSERT_EQ(image.PixelAt(70, 20), kRed);
      },
  };
  for (auto& push : pushes) {
    changed.Recolour(kRed);
    untouched.Recolour(kRed);
    skin_.Redraw(true, false);
    Buffer before = skin_.CompositeCache().Copy();
    changed.Recolour(kBlue);
    untouched.Recolour(kGreen);  // painted but not pushed: must not appear
    push();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        bool dirty = x >= 10 && x < 40 && y >= 10 && y < 40;
        if (dirty) ASSERT_EQ(Pixel(x, y), kBlue) << x << "," << y;
        else ASSERT_EQ(Pixel(x, y), before.PixelAt(x, y)) << x << "," << y;
      }
  }
}

TEST_F(CompositorTest, TheCrossFadeHasTenStepsOfTwentyFive) {
  Skin(Opaque(0x0000ff));  // red
  skin_.Redraw(true, false);
  int buffers = Buffer::LiveCount();
  skin_.SetBackground(0xff0000, 255, std::nullopt, std::nullopt, true, 1000000);  // blue; ticks sent by hand
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Fc_Bjjbz")), 1);
  std::vector<unsigned> blues;
  for (int step = 0; step < 12; ++step) {
    SendMessageA(window_, WM_TIMER, kFadeTimerId, 0);
    blues.push_back(BlueOf(Pixel(kWidth / 2, kHeight / 2)));
  }
  std::vector<unsigned> expected = {25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255, 255};
  ASSERT_EQ(blues.size(), expected.size());
  for (size_t i = 0; i < blues.size(); ++i) EXPECT_NEAR(blues[i], expected[i], 1) << "step " << i;
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Fc_Bjjbz")), 0);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Fc_Jbcj")), 0);
  EXPECT_EQ(Buffer::LiveCount(), buffers) << "the faded-out picture is freed";
}

TEST_F(CompositorTest, RepaintsAndRedrawsLeaveTheBufferCountWhereItWas) {
  int before_window = Buffer::LiveCount();
  Skin(Opaque(0x808080));
  ProbeElement& element = Add({10, 10, 50, 50}, kRed);
  Add({60, 10, 100, 50}, kGreen);
  skin_.Redraw(true, true);
  int baseline = Buffer::LiveCount();
  for (int i = 0; i < 1000; ++i) {
    element.Recolour(i % 2 ? kRed : kBlue);
    skin_.PresentElement(element.GetIndex());
    if (i % 100 == 0) skin_.Redraw(true, true);
  }
  EXPECT_EQ(Buffer::LiveCount(), baseline);
  EXPECT_GE(element.paints, 1000);
  DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(Buffer::LiveCount(), before_window) << "the window's buffers go with it";
}

TEST_F(CompositorTest, ANonLayeredWindowWithSmoothCornersGetsARoundedRegion) {
  SkinOptions options = Opaque(0x808080);
  options.layered = false;
  options.frame = true;
  options.smooth_corners = true;
  Skin(options);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window_, region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, kWidth / 2, kHeight / 2));
  EXPECT_TRUE(PtInRegion(region, kWidth - 1, kHeight / 2));
  DeleteObject(region);
}

TEST_F(CompositorTest, TheWindowIconIsDrawnBesideTheCaption) {
  bool read = false;
  std::string icon = ReadFileBytes(QUILLON_ICON_FILE, &read);
  ASSERT_TRUE(read);
  SkinOptions options = Opaque(0x000000);
  options.show_caption = false;
  options.icon.assign(icon.begin(), icon.end());
  Skin(options);
  skin_.Redraw(true, false);
  int buffers = Buffer::LiveCount();
  skin_.Redraw(true, false);
  // The icon is 17 x 17 at x = f + 3 (f = 0), vertically centred on the caption strip.
  int coloured = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if ((Pixel(x, y) & 0xFFFFFF) != 0) {
        ++coloured;
        EXPECT_GE(x, 3);
        EXPECT_LT(x, 3 + 17);
      }
  EXPECT_GT(coloured, 17 * 17 / 4);
  EXPECT_EQ(Buffer::LiveCount(), buffers) << "the icon's own buffers are gone";
}

TEST(GlowText, DrawsTextWithAHaloAndSurvivesDegenerateSizes) {
  Buffer target(80, 30);
  ASSERT_TRUE(target);
  DrawGlowText(target, "安装", RECT{0, 0, 80, 30}, 0xffffff, 0x0000ff, 4, "宋体", 16);
  int text_pixels = 0, halo_pixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      Argb pixel = target.PixelAt(x, y);
      if (pixel == 0) continue;
      unsigned red = (pixel >> 16) & 0xFF, blue = pixel & 0xFF;
      if (red > 200 && blue > 200) ++text_pixels;   // white text
      else if (red > blue + 20) ++halo_pixels;      // red glow (COLORREF 0x0000ff)
    }
  EXPECT_GT(text_pixels, 5);
  EXPECT_GT(halo_pixels, 5);
  for (int blur : {0, -3, 1, 1000}) {
    Buffer tiny(3, 2);
    DrawGlowText(tiny, "安", RECT{0, 0, 3, 2}, 0xffffff, 0x808080, blur);
    DrawGlowText(tiny, "安", RECT{0, 0, 1, 1}, 0xffffff, 0x808080, blur);
  }
  SUCCEED() << "no division by zero for any blur factor or size";
}

}  // namespace
