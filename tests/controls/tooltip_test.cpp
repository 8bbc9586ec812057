// The tooltip wrapper over the native tooltip window.
#include <gtest/gtest.h>

#include <windows.h>
#include <string>
#include <commctrl.h>

#include "ui/controls/tooltip.h"

namespace {

// Each test gets a never-shown 200 × 100 popup to own the tip; TearDown destroys the tip before
// its owner.
class TooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner_);
  }
  void TearDown() override {
    tip_.DestroyTip();
    DestroyWindow(owner_);
  }
  HWND owner_ = nullptr;
  Tooltip tip_;
};

TEST_F(TooltipTest, CreatesANativeTooltipWindow) {
  HWND window = tip_.CreateTip(owner_);
  ASSERT_TRUE(window);
  wchar_t class_name[64] = {};
  GetClassNameW(window, class_name, 64);
  EXPECT_EQ(lstrcmpiW(class_name, L"tooltips_class32"), 0);
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The wrapper must set a maximum tip width of 600 pixels when it creates the window.
  EXPECT_EQ(SendMessageW(window, TTM_GETMAXTIPWIDTH, 0, 0), 600);
  EXPECT_EQ(tip_.GetOwnerWindow(), owner_);
  tip_.DestroyTip();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(tip_.GetTipWindow());
}

TEST_F(TooltipTest, ToolsFollowTheirRectangleAndText) {
  ASSERT_TRUE(tip_.CreateTip(owner_));
  RECT empty = {0, 0, 0, 0};
  // Id 3 names this tool in every later call; the empty rectangle is stored as given.
  ASSERT_TRUE(tip_.AddTool(&empty, "安装到此目录", 3));
  EXPECT_EQ(tip_.GetToolCount(), 1);
  RECT first = tip_.GetToolRect(3);
  EXPECT_TRUE(EqualRect(&empty, &first)) << "no tip until the control moved";
  RECT moved = {10, 20, 70, 45};
  tip_.NewToolRect(3, moved);
  RECT now = tip_.GetToolRect(3);
  EXPECT_TRUE(EqualRect(&moved, &now));
  // The text set later reads back as the same narrow bytes it was given.
  tip_.UpdateTipText(3, "退出");
  EXPECT_EQ(tip_.GetToolText(3), "退出");
  tip_.DelTool(3);
  EXPECT_EQ(tip_.GetToolCount(), 0);
}

// A null rectangle takes the owner's client rectangle, which for this 200 × 100 window ends at
// 200, 100.
TEST_F(TooltipTest, WithoutARectangleAToolCoversTheClientArea) {
  ASSERT_TRUE(tip_.CreateTip(owner_));
  ASSERT_TRUE(tip_.AddTool(nullptr, "x", 9));
  RECT rect = tip_.GetToolRect(9);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 100);
}

// Every call on a wrapper that made no window must return quietly; DestroyTip and NewToolRect pass
// by not crashing.
TEST_F(TooltipTest, AWrapperWithoutWindowDoesNothing) {
  EXPECT_FALSE(tip_.AddTool(nullptr, "x", 1));
  EXPECT_EQ(tip_.GetToolCount(), 0);
  tip_.DestroyTip();
  tip_.NewToolRect(1, RECT{1, 2, 3, 4});
}

TEST(CodePage, TheProgramRunsUnderTheCodePageItWasStartedFor) {
  char locale[64] = {};
  // This variable tells which ANSI code page the run was started for: the UTF-8 locale means 1252,
  // any other value 936.
  GetEnvironmentVariableA("QUILLON_LC_ALL", locale, sizeof(locale));
  EXPECT_EQ(GetACP(), std::string(locale) == "en_US.UTF-8" ? 1252u : 936u);
}

// Run also under code page 1252 (controls_tests_cp1252): the text reaches the tooltip as
// the same characters.
TEST_F(TooltipTest, CodePageTipTextIsGbkWhateverTheAnsiCodePage) {
  ASSERT_TRUE(tip_.CreateTip(owner_));
  ASSERT_TRUE(tip_.AddTool(nullptr, "安装", 1));
  wchar_t buffer[80] = {};
  // The tool is found by its owner window and id 1, and the text comes back through the
  // 80-character buffer.
  TTTOOLINFOW info = {};
  info.cbSize = sizeof(info);
  info.hwnd = owner_;
  info.uId = 1;
  info.lpszText = buffer;
  SendMessageW(tip_.GetTipWindow(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
  // The expected text is written as code points, so it does not rest on how the narrow literal was
  // converted.
  EXPECT_STREQ(buffer, L"\u5B89\u88C5") << "ANSI code page " << GetACP();
}

}  // namespace
