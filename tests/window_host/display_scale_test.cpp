// A window at another display scale: the conversions between units and device pixels, and
// a window that gets WM_DPICHANGED (its size, its picture and the pointer's hit testing).
#include <gtest/gtest.h>

#include <algorithm>

#include "probe.h"
#include "ui/controls/control.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/core/glow_text.h"

namespace {

constexpr UINT kDpiChanged = 0x02E0;
constexpr BufferPixel kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST(DisplayScaleTest, UnitsAndDevicePixelsConvertByTheScale) {
  struct Case {
    float scale;
    int units, device, back;  // units -> device, device -> the unit it shows
  } cases[] = {{1.0f, 191, 191, 191}, {1.25f, 191, 239, 191}, {1.5f, 191, 287, 191}, {2.0f, 191, 382, 191},
               {1.5f, 353, 530, 353}, {1.5f, 287, 431, 287}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToDevice(c.units, c.scale), c.device) << c.scale;
    EXPECT_EQ(ToUnits(c.device, c.scale), c.back) << c.scale;
  }
  RECT inside = ToUnitsInside(RECT{0, 0, 1024, 768}, 1.5f);
  EXPECT_EQ(inside.right, 682);
  EXPECT_EQ(inside.bottom, 512);
  EXPECT_LE(ToDevice(inside.right, 1.5f), 1024) << "a box laid out inside stays inside";
}

TEST(DisplayScaleTest, AUnitRegionCoversTheScaledPixels) {
  GdiRegion units = GdiRegion::Rect(RECT{2, 2, 6, 4});
  GdiRegion device = ToDevice(units, 1.5f);
  RECT box = {};
  GetRgnBox(device.get(), &box);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.top, 3);
  EXPECT_EQ(box.right, 9);
  EXPECT_EQ(box.bottom, 6);
}

// A caption is laid out as wide as MeasureTextWidth says, then drawn at the window's scale
// with the glyphs fitted to the device grid. Measured at 1 and multiplied, the width fell
// short at 1.5 and the last character of "《免责声明与条款》" was cut.
TEST(DisplayScaleTest, ATextMeasuredAtAScaleIsDrawnWholeAtThatScale) {
  const Text title = "《免责声明与条款》";
  for (const char* face : {"微软雅黑", "宋体"}) {
    for (float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
      int width = MeasureTextWidth(title, face, 13, 0, scale);
      ASSERT_GT(width, 0) << face << " " << scale;
      auto draw = [&](int layout_width) {  // as a skinned box draws its title: with glow
        Buffer buffer = Buffer::ForUnits(400, 30, scale);
        StringFormat format = SingleLineFormat();
        DrawGlowText(buffer, title, RECT{0, 0, layout_width, 24}, 0xFFFFFF, 0, 4, face, 13, 0, &format);
        return buffer;
      };
      // The text's own ink (white, opaque; the glow around it is dark) ends at the same column.
      auto last_ink_column = [](const Buffer& buffer) {
        int last = -1;
        for (int y = 0; y < buffer.height(); ++y)
          for (int x = 0; x < buffer.width(); ++x)
            if ((buffer.PixelAt(x, y) & 0xE0E0E0E0) == 0xE0E0E0E0) last = std::max(last, x);
        return last;
      };
      Buffer laid_out = draw(width), unbounded = draw(400);
      int cut = last_ink_column(unbounded) - last_ink_column(laid_out);
      EXPECT_GT(last_ink_column(unbounded), 0);
      EXPECT_EQ(cut, 0) << face << " at " << scale << ": the measured width cuts the text";
    }
  }
}

class DpiChangeTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 120, kHeight = 90;

  void SetUp() override {
    window_ = CreateTestWindow(kWidth, kHeight);
    SkinOptions options;
    options.background_colour = 0x00ff00;
    options.show_caption = false;
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
    Label::Options red;
    red.x = 10, red.y = 10, red.width = 30, red.height = 30;
    red.back_colour = 0x0000ff, red.back_alpha = 255;
    ASSERT_GT(label_.Create(window_, red), 0);
    ShowWindow(window_, SW_SHOWNA);
    PumpMessages();
  }
  void TearDown() override {
    label_.Destroy();
    DestroyWindow(window_);
    PumpMessages();
  }
  BufferPixel Pixel(int x, int y) { return skin_.CompositeCache().PixelAt(x, y); }

  HWND window_ = nullptr;
  SkinWindow skin_;
  Label label_;
};

TEST_F(DpiChangeTest, ANewScaleReachesTheScreenInOneFrameWithEveryLayerAtIt) {
  skin_.PresentCurrent();
  const int before = skin_.Presentations();
  ASSERT_GT(before, 0);
  RECT suggested = {100, 100, 100 + kWidth * 2, 100 + kHeight * 2};
  SendMessageA(window_, kDpiChanged, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(skin_.Presentations() - before, 1) << "no frame at the new size with the old buffers";
  EXPECT_EQ(Pixel(21, 21), kRed) << "the one frame has the label at the new scale";
  EXPECT_EQ(Pixel(79, 79), kRed);
}

TEST_F(DpiChangeTest, TheSizeAtANewScaleFollowsFromTheUnits) {
  // 353 x 287 units, the page's size: at 175 % they are 618 x 502 pixels; scaling the
  // 441 x 359 pixels of 125 % by 1.4 would give 617 x 503.
  RECT suggested = {100, 100, 100 + 441, 100 + 359};
  SetWindowPos(window_, nullptr, 0, 0, 353, 287, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(window_, kDpiChanged, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  PumpMessages();
  ASSERT_EQ(skin_.UnitSize().cx, 353);
  ASSERT_EQ(skin_.UnitSize().cy, 287);
  struct Case {
    UINT dpi;
    SIZE expected;
  } cases[] = {{168, {618, 502}}, {96, {353, 287}}, {144, {530, 431}}, {192, {706, 574}}};
  for (const Case& c : cases) {
    SIZE size = {441 * static_cast<LONG>(c.dpi) / 120, 359 * static_cast<LONG>(c.dpi) / 120};  // the system's guess
    EXPECT_TRUE(SendMessageA(window_, 0x02E4 /* WM_GETDPISCALEDSIZE */, c.dpi, reinterpret_cast<LPARAM>(&size)));
    EXPECT_EQ(size.cx, c.expected.cx) << c.dpi;
    EXPECT_EQ(size.cy, c.expected.cy) << c.dpi;
  }
}

TEST_F(DpiChangeTest, TheWindowTakesTheSuggestedRectangleAndDrawsAtTheNewScale) {
  ASSERT_EQ(ScaleOf(window_), 1.0f) << "the test prefix runs at 96 DPI";
  ASSERT_EQ(Pixel(39, 39), kRed);
  RECT suggested = {100, 100, 100 + kWidth * 3 / 2, 100 + kHeight * 3 / 2};
  SendMessageA(window_, kDpiChanged, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  PumpMessages();
  EXPECT_EQ(ScaleOf(window_), 1.5f);
  RECT rect = {};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.right - rect.left, 180);
  EXPECT_EQ(rect.bottom - rect.top, 135);
  EXPECT_EQ(skin_.CompositeCache().width(), 180) << "the picture has the device size";
  // The label's 10 ... 40 units are device pixels 15 ... 60.
  EXPECT_EQ(Pixel(15, 15), kRed);
  EXPECT_EQ(Pixel(59, 59), kRed);
  EXPECT_EQ(Pixel(61, 61), kGreen);
  EXPECT_EQ(Pixel(14, 30), kGreen);
  EXPECT_EQ(skin_.UnitSize().cx, kWidth) << "the layout keeps its units";
}

// The system sends WM_DPICHANGED to the top-level window only: a skinned window embedded in
// it keeps its place and size in units and is drawn at the new scale in its parent's picture.
TEST_F(DpiChangeTest, AnEmbeddedWindowFollowsItsParentsScale) {
  HWND child_window = CreateTestWindow(30, 30);
  SkinWindow child;
  SkinOptions blue;
  blue.background_colour = 0xff0000, blue.background_alpha = 255, blue.show_caption = false;
  ASSERT_EQ(child.CreateChildOn(child_window, window_, blue), child_window);
  SetWindowPos(child_window, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(child_window, SW_SHOWNA);
  PumpMessages();
  skin_.Redraw();
  ASSERT_EQ(Pixel(62, 42), kBlue);
  RECT suggested = {100, 100, 100 + kWidth * 3 / 2, 100 + kHeight * 3 / 2};
  SendMessageA(window_, kDpiChanged, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  PumpMessages();
  EXPECT_EQ(ScaleOf(child_window), 1.5f);
  EXPECT_EQ(child.UnitSize().cx, 30) << "the child keeps its units";
  RECT rect = {};
  GetWindowRect(child_window, &rect);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 90);
  EXPECT_EQ(rect.top, 60);
  EXPECT_EQ(rect.right - rect.left, 45);
  EXPECT_EQ(rect.bottom - rect.top, 45);
  // Units 60 ... 90 across and 40 ... 70 down are device pixels 90 ... 135 and 60 ... 105.
  EXPECT_EQ(Pixel(91, 61), kBlue);
  EXPECT_EQ(Pixel(133, 103), kBlue);
  EXPECT_EQ(Pixel(70, 50), kGreen) << "where the child stood at the old scale";
  DestroyWindow(child_window);
  PumpMessages();
}

TEST_F(DpiChangeTest, ThePointerIsHitTestedInUnits) {
  RECT suggested = {100, 100, 100 + kWidth * 2, 100 + kHeight * 2};
  SendMessageA(window_, kDpiChanged, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  PumpMessages();
  ASSERT_EQ(ScaleOf(window_), 2.0f);
  struct Case {
    int device_x, device_y;
    bool on_label;
  } cases[] = {{30, 30, true}, {75, 75, true}, {85, 85, false}, {150, 30, false}};
  for (const Case& c : cases) {
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(c.device_x, c.device_y));
    EXPECT_EQ(skin_.GetHotElement() == label_.GetIndex(), c.on_label) << c.device_x << "," << c.device_y;
  }
}

}  // namespace
