// Caption buttons on a skinned window: where the strip sits, what each button does when
// clicked through the window's own message handling, the maximise button's rename and
// pictures, the tooltip naming the hovered button, and the strip keeping to the right edge.
#include <gtest/gtest.h>

#include "probe.h"
#include "ui/controls/caption_bar.h"
#include "ui/window/toolkit.h"

namespace {

constexpr int kWidth = 300, kHeight = 200;

class CaptionButtonsTest : public ::testing::Test {
 protected:
  // Order matters: the toolkit is started and caption bars are enabled before the skin is created
  // on the window, and messages are pumped afterwards so the strip exists. An ASSERT failure here
  // returns from Build only.
  void Build(int buttons, int style = 0) {
    StartToolkit(GetModuleHandleA(nullptr));
    UseCaptionBars();
    window_ = CreateTestWindow(kWidth, kHeight, WS_VISIBLE);
    SkinOptions options;
    options.background_colour = 0x3377FF;
    options.frame = true;
    options.caption_buttons = buttons;
    options.caption_button_style = style;
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
    PumpMessages();
    // The strip is reached through the window's registry record and cast to CaptionBar; its
    // GetIndex must be at least 1.
    WindowRecord* record = WindowRegistry::Instance().Of(window_);
    ASSERT_TRUE(record && record->caption);
    bar_ = static_cast<CaptionBar*>(record->caption.get());
    ASSERT_GE(bar_->GetIndex(), 1);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    PumpMessages();
  }

  // The centre of button `button` in the window's client coordinates.
  POINT Centre(int button) const {
    // Button rectangles are relative to the strip, so the strip's X and Y are added to reach
    // client coordinates.
    RECT rect = bar_->ButtonRect(button);
    return POINT{bar_->GetX() + (rect.left + rect.right) / 2, bar_->GetY() + (rect.top + rect.bottom) / 2};
  }
  void Click(int button) {
    POINT at = Centre(button);
    LPARAM point = MAKELPARAM(at.x, at.y);
    // The move comes first so the button is hovered before the press. The three messages are sent
    // synchronously, and pumping then delivers anything they posted.
    SendMessageA(window_, WM_MOUSEMOVE, 0, point);
    SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(window_, WM_LBUTTONUP, 0, point);
    PumpMessages();
  }
  // Buttons are numbered from 1; 0 means no button has that name.
  int ButtonNamed(const char* name) const {
    for (int button = 1; button <= bar_->ButtonCount(); ++button)
      if (bar_->GetButtonName(button) == name) return button;
    return 0;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  CaptionBar* bar_ = nullptr;
};

TEST_F(CaptionButtonsTest, CloseAndMinimiseMakeAStripSeventyWideInTheTopRightCorner) {
  Build(kCaptionClose | kCaptionMinimize);
  int frame = skin_.FrameWidth();
  EXPECT_EQ(bar_->Width(), 70);
  // The strip's right end sits frame minus 2 pixels from the window's right edge. With a frame
  // width of 4, X is 300 - 70 - 4 + 2 = 228 and Y is 2.
  EXPECT_EQ(bar_->GetX(), kWidth - 70 - frame + 2);
  EXPECT_EQ(bar_->GetY(), frame - 2);
  ASSERT_EQ(bar_->ButtonCount(), 2);
  EXPECT_EQ(bar_->GetButtonName(1), "最小化");
  EXPECT_EQ(bar_->GetButtonName(2), "关闭");
  // Of the 70 pixels the close button takes 42, which leaves 28 for minimise.
  EXPECT_EQ(bar_->ButtonRect(2).right - bar_->ButtonRect(2).left, 42);
}

TEST_F(CaptionButtonsTest, MinimiseThenCloseDoWhatTheySay) {
  Build(kCaptionClose | kCaptionMinimize);
  Click(ButtonNamed("最小化"));
  EXPECT_TRUE(skin_.IsMinimized());
  ShowWindow(window_, SW_RESTORE);
  PumpMessages();
  Click(ButtonNamed("关闭"));
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(CaptionButtonsTest, MaximiseRenamesItselfToRestoreWithItsPicturesAndBack) {
  Build(kCaptionClose | kCaptionMaximize);
  int button = ButtonNamed("最大化");
  ASSERT_GT(button, 0);
  // The normal picture 19 changes to 23, with disabled picture 26, once the button has become the
  // restore button, and goes back to 19 after the second click.
  EXPECT_EQ(bar_->Button(button)->normal, 19);
  Click(button);
  EXPECT_TRUE(skin_.IsMaximized());
  EXPECT_EQ(bar_->GetButtonName(button), "还原");
  EXPECT_EQ(bar_->Button(button)->normal, 23);
  EXPECT_EQ(bar_->Button(button)->disabled, 26);
  Click(button);
  EXPECT_FALSE(skin_.IsMaximized());
  EXPECT_EQ(bar_->GetButtonName(button), "最大化");
  EXPECT_EQ(bar_->Button(button)->normal, 19);
}

TEST_F(CaptionButtonsTest, MenuAndSkinButtonsRunTheirRoutinesAndTheTipNamesTheButton) {
  Build(kCaptionMenu | kCaptionSkin | kCaptionClose, 1);
  int menus = 0, skins = 0;
  // The routines only count their calls, captured by reference: menu must run once and skin twice,
  // one run per click.
  skin_.SetSkinMenuRoutines([&](RoutineArgs) -> RoutineWord { return ++menus; },
                            [&](RoutineArgs) -> RoutineWord { return ++skins; });
  Click(ButtonNamed("菜单"));
  Click(ButtonNamed("换肤"));
  Click(ButtonNamed("换肤"));
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(skins, 2);
  // The tooltip is looked up with the strip's element index as its tool id, and it names the
  // button hovered last.
  EXPECT_EQ(bar_->GetTooltip().GetToolText(static_cast<UINT_PTR>(bar_->GetIndex())), "换肤");
  EXPECT_EQ(bar_->Button(ButtonNamed("关闭"))->normal, 1);  // the flat strip's close
}

TEST_F(CaptionButtonsTest, TheStripKeepsItsDistanceToTheRightEdge) {
  Build(kCaptionClose | kCaptionMaximize | kCaptionMinimize);
  // Gap between the strip's right end and the window's width before the resize; widening by 120
  // must move the strip so that the gap stays the same.
  int gap = kWidth - (bar_->GetX() + bar_->Width());
  SetWindowPos(window_, nullptr, 0, 0, kWidth + 120, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
  EXPECT_EQ(kWidth + 120 - (bar_->GetX() + bar_->Width()), gap);
}

// Default SkinOptions ask for no caption buttons, so the window's record ends up with no elements
// at all.
TEST(CaptionButtons, AWindowWithoutButtonsBuildsNoStrip) {
  UseCaptionBars();
  HWND window = CreateTestWindow(200, 100);
  SkinWindow skin;
  ASSERT_EQ(skin.CreateOn(window, SkinOptions{}), window);
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->elements.Count(), 0);
  DestroyWindow(window);
}

}  // namespace
