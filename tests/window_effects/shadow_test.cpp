// The shadow window of a plain skinned window: it appears with its window, moves with it,
// hides with it, never takes input, and is destroyed with it.
#include <gtest/gtest.h>

#include "draw/image.h"
#include "probe.h"
#include "ui/window/shadow_window.h"
#include "ui/window/toolkit.h"

namespace {

// A 12 x 12 grey nine-slice skin: magenta guides at columns and rows 4 and 8.
ByteSet SkinPng() {
  // Every pixel starts as 0x80404040, grey at half alpha in ARGB; the loop then marks single
  // magenta pixels in row 1 at columns 4 and 8, and in column 1 at rows 4 and 8.
  std::vector<std::uint32_t> pixels(144, 0x80404040);
  for (int i : {4, 8}) pixels[1 * 12 + i] = pixels[i * 12 + 1] = 0xFFFF00FF;
  Bitmap bitmap;
  // The stride of 48 bytes is 12 pixels of 4 bytes each; if encoding fails, the empty result makes
  // the skin load in SetUp fail its assertion.
  if (!bitmap.CreateBitmapFromScan0(12, 12, 48, kPixelFormat32bppArgb, pixels.data())) return {};
  return bitmap.SaveImageToStream(kImageFormatPng);
}

RECT RectOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

class ShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartToolkit(GetModuleHandleA(nullptr));
    // Counted after the toolkit starts and before the window exists, so the tests can expect
    // exactly one more shadow while the window lives and none after it goes.
    baseline_ = LiveShadowCount();
    window_ = CreateTestWindow(400, 300);
    SkinOptions options;
    // Non-layered on purpose: with the layered option left as it is, the last test finds no shadow
    // at all.
    options.layered = false;
    options.background_colour = 0xFFFFFF;
    ASSERT_TRUE(options.skin.Load(SkinPng(), std::nullopt, std::nullopt, std::nullopt, 8, 10));
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
    // Fetched before the window is shown; the first test expects the shadow to exist already, and
    // to be hidden.
    shadow_ = ShadowOf(window_);
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    PumpMessages();
  }

  HWND window_ = nullptr, shadow_ = nullptr;
  SkinWindow skin_;
  int baseline_ = 0;
};

TEST_F(ShadowTest, FollowsItsWindowAndNeverTakesInput) {
  ASSERT_NE(shadow_, nullptr);
  EXPECT_EQ(GetWindow(shadow_, GW_OWNER), window_);
  EXPECT_FALSE(IsWindowVisible(shadow_));
  EXPECT_EQ(LiveShadowCount(), baseline_ + 1);
  char class_name[32] = {};
  GetClassNameA(shadow_, class_name, sizeof(class_name));
  EXPECT_STREQ(class_name, "FCckyy");
  LONG_PTR extended = GetWindowLongPtrA(shadow_, GWL_EXSTYLE);
  EXPECT_TRUE(extended & WS_EX_TRANSPARENT);
  EXPECT_TRUE(extended & WS_EX_LAYERED);
  EXPECT_FALSE(IsWindowEnabled(shadow_));
  // Together with WS_EX_TRANSPARENT and the disabled state, answering HTTRANSPARENT lets clicks
  // fall through to whatever lies below.
  EXPECT_EQ(SendMessageA(shadow_, WM_NCHITTEST, 0, MAKELPARAM(95, 95)), HTTRANSPARENT);

  ShowWindow(window_, SW_SHOWNA);
  PumpMessages();
  EXPECT_TRUE(IsWindowVisible(shadow_));
  // With a shadow width of 10, the shadow starts at 100 - 10 = 90 and spans 400 + 2 x 10 = 420 by
  // 300 + 2 x 10 = 320.
  RECT rect = RectOf(shadow_);  // shadow width 10 around a 400 x 300 window at (100, 100)
  EXPECT_EQ(rect.left, 90);
  EXPECT_EQ(rect.top, 90);
  EXPECT_EQ(rect.right - rect.left, 420);
  EXPECT_EQ(rect.bottom - rect.top, 320);

  // No messages are pumped before the check, so the shadow must follow during the move itself: 150
  // - 10 = 140 and 120 - 10 = 110.
  SetWindowPos(window_, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  rect = RectOf(shadow_);
  EXPECT_EQ(rect.left, 140);
  EXPECT_EQ(rect.top, 110);

  SendMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);  // the test window stays as it is
  EXPECT_FALSE(IsWindowVisible(shadow_));
  SendMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(IsWindowVisible(shadow_));

  ShowWindow(window_, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(shadow_));

  DestroyWindow(window_);
  EXPECT_FALSE(IsWindow(shadow_));
  EXPECT_EQ(LiveShadowCount(), baseline_);
}

TEST_F(ShadowTest, GoesWhenTheWindowLetsGoOfItsSkin) {
  ASSERT_NE(shadow_, nullptr);
  // Releasing the skin must take the shadow along with it, while the window itself stays.
  skin_.Release();
  EXPECT_FALSE(IsWindow(shadow_));
  EXPECT_EQ(ShadowOf(window_), nullptr);
  EXPECT_EQ(LiveShadowCount(), baseline_);
}

TEST(Shadow, ALayeredWindowHasNone) {
  HWND window = CreateTestWindow(200, 100);
  SkinWindow skin;
  SkinOptions options;
  options.skin.Load(SkinPng());
  ASSERT_EQ(skin.CreateOn(window, options), window);
  EXPECT_EQ(ShadowOf(window), nullptr);
  DestroyWindow(window);
}

}  // namespace
