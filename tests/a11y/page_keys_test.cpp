// The installer page itself, built in this process by the installer's own start-up: its
// Tab order, Space on the terms box, Enter while "安装" is disabled, where the focus
// starts, and what a screen reader reads on it. The checks run from a thread timer inside
// the installer's message loop; then the page is closed and the loop ends.
#include <gtest/gtest.h>

#include "accessible_reader.h"
#include "app/installer.h"
#include "app/page/installer_page.h"
#include "key_input.h"
#include "ui/core/keyboard_state.h"
#include "ui/window/accessibility.h"

namespace {

class PageScript {
 public:
  explicit PageScript(Installer& installer) : installer_(installer) {}

  void Run() {
    PageObjects& page = installer_.Objects();
    window_ = page.main_window.Handle();
    ASSERT_TRUE(window_);
    CheckFreshPage(page);
    CheckTabOrder(page);
    CheckReaderTable(page, true);
    CheckSpaceClearsAndEnterInstallsNothing(page);
    CheckReaderTable(page, false);
  }

 private:
  int Focused() const { return static_cast<int>(SendMessageA(window_, kMsgGetFocusElement, 0, 0)); }

  void CheckFreshPage(PageObjects& page) {
    EXPECT_EQ(Focused(), page.page_buttons[kInstallButton].GetIndex()) << "the focus starts on 安装";
    EXPECT_FALSE(FocusCueShown(window_)) << "no focus cue before a key";
    EXPECT_EQ(DefaultElement(window_), page.page_buttons[kInstallButton].GetIndex());
    EXPECT_EQ(CancelElement(window_), page.page_buttons[kExitButton].GetIndex());
  }

  void CheckTabOrder(PageObjects& page) {
    const int agree = page.agree_check_box.GetIndex(), link = page.page_buttons[kTermsLink].GetIndex(),
              install = page.page_buttons[kInstallButton].GetIndex(), exit = page.page_buttons[kExitButton].GetIndex(),
              folder = page.folder_edit.GetIndex(), change = page.page_buttons[kChangeFolderButton].GetIndex();
    struct Case {
      const char* keys;  // from "安装"
      int focused;
    } cases[] = {{"", install}, {"T", exit},   {"TT", folder}, {"TTT", change}, {"TTTT", agree},
                 {"TTTTT", link}, {"TTTTTT", install}, {"S", link}, {"SS", agree}, {"SSS", change},
                 {"TS", install}};
    for (const Case& c : cases) {
      SendMessageA(window_, kMsgSetFocusElement, install, 0);
      Strokes(window_, c.keys);
      EXPECT_EQ(Focused(), c.focused) << "keys '" << c.keys << "'";
    }
    EXPECT_TRUE(FocusCueShown(window_)) << "the cue shows once Tab was used";
    SendMessageA(window_, kMsgSetFocusElement, install, 0);
  }

  void CheckSpaceClearsAndEnterInstallsNothing(PageObjects& page) {
    Strokes(window_, "SS");  // 安装 -> the link -> the terms box
    ASSERT_EQ(Focused(), page.agree_check_box.GetIndex());
    Strokes(window_, "_");
    EXPECT_EQ(page.agree_check_box.Checked(), 0) << "Space clears the box";
    EXPECT_EQ(page.page_buttons[kInstallButton].Disabled(), 1) << "and 安装 is disabled with it";
    Strokes(window_, "E");
    ASSERT_TRUE(installer_.Procedure());
    EXPECT_FALSE(installer_.Procedure()->Installing()) << "Enter installs nothing";
    EXPECT_EQ(page.install_progress.Visible(), 0);
  }

  void CheckReaderTable(PageObjects& page, bool fresh) {
    AccessibleReader reader(window_);
    ASSERT_TRUE(reader.Ok()) << std::hex << reader.Result();
    EXPECT_EQ(reader.Row(CHILDID_SELF).name, L"Quillon·安装程序");
    struct Case {
      const wchar_t* name;
      LONG role;
      LONG state_mask, state;
      const wchar_t* value;
    } cases[] = {
        {L"免费   轻巧   安全   可靠", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_FOCUSABLE, 0, L""},
        {L"同意Quillon的", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED, fresh ? STATE_SYSTEM_CHECKED : 0, L""},
        {L"《免责声明与条款》", ROLE_SYSTEM_LINK, STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_FOCUSABLE, L""},
        {L"安装", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, fresh ? 0 : STATE_SYSTEM_UNAVAILABLE, L""},
        {L"退出", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, 0, L""},
        {L"安装目录", ROLE_SYSTEM_STATICTEXT, 0, 0, L""},
        {L"更改目录", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, 0, L""},
    };
    for (const Case& c : cases) {
      AccessibleRow row = reader.Named(c.name);
      EXPECT_EQ(row.role, c.role) << (fresh ? "fresh " : "cleared ") << row.role;
      EXPECT_EQ(row.state & c.state_mask, c.state) << (fresh ? "fresh, " : "cleared, ") << c.role;
      EXPECT_EQ(row.value, c.value);
    }
    // The folder field and the progress bar have no caption: found by role.
    bool field = false, progress = false;
    for (const AccessibleRow& row : reader.Rows()) {
      if (row.role == ROLE_SYSTEM_TEXT) {
        field = true;
        EXPECT_EQ(row.value, L"D:\\");
        EXPECT_NE(row.state & STATE_SYSTEM_READONLY, 0) << "the folder field is read-only";
      }
      if (row.role == ROLE_SYSTEM_PROGRESSBAR) {
        progress = true;
        EXPECT_NE(row.state & STATE_SYSTEM_INVISIBLE, 0) << "hidden until the install";
        EXPECT_EQ(row.value, L"0%");
      }
    }
    EXPECT_TRUE(field);
    EXPECT_TRUE(progress);
    (void)page;
  }

  Installer& installer_;
  HWND window_ = nullptr;
};

TEST(InstallerPageKeys, TabOrderSpaceEnterAndTheReaderTableOnTheRealPage) {
  static Installer installer([](Installer& self, HWND window) -> InstallPage* {
    InstallerPage& page = self.Globals().Make<InstallerPage>(self.Objects(), self.ActionsForPage());
    page.BuildPage(window);
    return &page;
  });
  bool ran = false;
  UINT_PTR timer = 0;
  timer = StartThreadTimer(300, [&](RoutineArgs) -> RoutineWord {
    StopThreadTimer(timer);
    ran = true;
    PageScript(installer).Run();
    PostMessageA(installer.Objects().main_window.Handle(), WM_CLOSE, 0, 0);
    return 0;
  });
  // A script that failed to close the page ends the loop after a while instead of hanging.
  UINT_PTR watchdog = StartThreadTimer(60000, [&](RoutineArgs) -> RoutineWord {
    ADD_FAILURE() << "the page was still open";
    PostQuitMessage(0);
    return 0;
  });
  installer.Main(GetModuleHandleA(nullptr));
  StopThreadTimer(watchdog);
  EXPECT_TRUE(ran);
}

}  // namespace
