// The installer page itself, built in this process by the installer's own start-up: its
// Tab order, Space on the terms box, Enter while "安装" is disabled, where the focus
// starts, and what a screen reader reads on it. The checks run from a thread timer inside
// the installer's message loop; then the page is closed and the loop ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
        // The box is named by the whole sentence it forms with its link.
        {L"同意Quillon的《免责声明与条款》", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED,
         fresh ? STATE_SYSTEM_CHECKED : 0, L""},
        {L"《免责声明与条款》", ROLE_SYSTEM_LINK, STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_FOCUSABLE, L""},
        {L"安装", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, fresh ? 0 : STATE_SYSTEM_UNAVAILABLE, L""},
        {L"退出", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, 0, L""},
        {L"安装目录", ROLE_SYSTEM_STATICTEXT, 0, 0, L""},
        {L"安装目录", ROLE_SYSTEM_TEXT, STATE_SYSTEM_READONLY, STATE_SYSTEM_READONLY, L"D:\\"},  // the field, by its label
        {L"安装进度", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE, L"0%"},
        {L"更改目录", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, 0, L""},
    };
    for (const Case& c : cases) {
      AccessibleRow row = NamedWithRole(reader, c.name, c.role);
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

  static AccessibleRow NamedWithRole(const AccessibleReader& reader, const std::wstring& name, LONG role) {
    for (const AccessibleRow& row : reader.Rows())
      if (row.name == name && row.role == role) return row;
    return AccessibleRow();
  }

  Installer& installer_;
  HWND window_ = nullptr;
};

// What NotifyWinEvent announced while the install started: (event, window, child).
struct Announcement {
  DWORD event;
  HWND window;
  LONG child;
  bool operator==(const Announcement& other) const {
    return event == other.event && window == other.window && child == other.child;
  }
};
std::vector<Announcement> g_announced;

void CALLBACK OnPageEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG child, DWORD, DWORD) {
  g_announced.push_back({event, window, child});
}

// A message box the page opened, as a reader met it.
struct BoxSeen {
  HWND window = nullptr;
  std::wstring title;
  LONG role = 0;
  std::vector<std::wstring> texts;  // its static texts
  bool cue = false;
};

// The install started from the keyboard into a folder it cannot write: where the focus goes,
// what is announced, Enter and Esc while it runs, and the failure box a reader hears.
class InstallScript {
 public:
  explicit InstallScript(Installer& installer) : installer_(installer) {}

  void Run() {
    PageObjects& page = installer_.Objects();
    window_ = page.main_window.Handle();
    const int install = page.page_buttons[kInstallButton].GetIndex();
    ASSERT_EQ(page.agree_check_box.Checked(), 0) << "left cleared by the keys script";
    ASSERT_EQ(SendMessageA(window_, kMsgSetFocusElement, page.agree_check_box.GetIndex(), 0), 1);
    Strokes(window_, "_");
    ASSERT_EQ(page.page_buttons[kInstallButton].Disabled(), 0) << "ticked again: 安装 can be pressed";
    page.folder_edit.SetContent("Q:\\无此驱动器");  // no such drive: the install fails
    ASSERT_EQ(SendMessageA(window_, kMsgSetFocusElement, install, 0), 1);
    g_announced.clear();
    // In context: each event is seen as it is raised, a box's end before the box is gone.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_OBJECT_VALUECHANGE, GetModuleHandleA(nullptr),
                                         OnPageEvent, GetCurrentProcessId(), 0, WINEVENT_INCONTEXT);
    ASSERT_TRUE(hook);
    UINT_PTR watcher = StartThreadTimer(100, [this](RoutineArgs) -> RoutineWord { return AnswerOpenBox(), 0; });

    Strokes(window_, "E");
    ASSERT_TRUE(installer_.Procedure()->Installing());
    CheckFocusWentOnce(page);
    Strokes(window_, "E");
    EXPECT_FALSE(page.message_box_pool.At(1).IsBusy()) << "Enter opens nothing while it installs";
    EXPECT_EQ(installer_.Procedure()->Installing(), true);
    Strokes(window_, "X");  // the question is answered 否 from inside it
    ASSERT_EQ(boxes_.size() >= 1, true) << "Esc asked a question";
    EXPECT_EQ(boxes_[0].title, L"提示");
    EXPECT_EQ(boxes_[0].role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(Count(boxes_[0].texts, L"确定要取消安装吗？"), 1) << "a reader reads the question itself";
    EXPECT_TRUE(boxes_[0].cue) << "the box opened from the keyboard shows its focus cue";
    WaitForFailure();
    StopThreadTimer(watcher);
    UnhookWinEvent(hook);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].title, L"安装失败");
    EXPECT_EQ(boxes_[1].role, ROLE_SYSTEM_DIALOG);
    EXPECT_FALSE(boxes_[1].texts.empty()) << "the cause is read";
    for (const BoxSeen& box : boxes_) {
      EXPECT_EQ(Seen(EVENT_SYSTEM_DIALOGSTART, box.window, CHILDID_SELF), 1);
      EXPECT_EQ(Seen(EVENT_SYSTEM_DIALOGEND, box.window, CHILDID_SELF), 1);
    }
    EXPECT_EQ(Seen(EVENT_SYSTEM_ALERT, boxes_[0].window, CHILDID_SELF), 0) << "a question is no alert";
    EXPECT_EQ(Seen(EVENT_SYSTEM_ALERT, boxes_[1].window, CHILDID_SELF), 1) << "the failure is";
  }

 private:
  int Focused() const { return static_cast<int>(SendMessageA(window_, kMsgGetFocusElement, 0, 0)); }
  static int Count(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
  int Seen(DWORD event, HWND window, LONG child) const {
    return static_cast<int>(std::count(g_announced.begin(), g_announced.end(), Announcement{event, window, child}));
  }
  LONG ChildOf(int number) const { return AccessibleChildId(window_, number); }

  void CheckFocusWentOnce(PageObjects& page) {
    int focus_events = 0;
    for (const Announcement& a : g_announced) focus_events += a.event == EVENT_OBJECT_FOCUS && a.window == window_;
    EXPECT_EQ(focus_events, 1) << "one focus event, not one for each control disabled";
    EXPECT_EQ(Seen(EVENT_OBJECT_FOCUS, window_, CHILDID_SELF), 1) << "the window takes the focus";
    EXPECT_EQ(Focused(), 0);
    EXPECT_EQ(Seen(EVENT_OBJECT_HIDE, window_, ChildOf(page.page_buttons[kExitButton].GetIndex())), 1);
    EXPECT_EQ(Seen(EVENT_OBJECT_SHOW, window_, ChildOf(page.install_progress.GetIndex())), 1);
  }

  // Reads the open box the way a reader does, then answers it: the question with 否, the
  // failure box with its button.
  void AnswerOpenBox() {
    MessageBoxPool& pool = installer_.Objects().message_box_pool;
    for (int n = 1; n <= pool.Count(); ++n) {
      HWND box = pool.At(n).Handle();
      if (!box || box == answered_) continue;
      answered_ = box;
      BoxSeen seen;
      seen.window = box;
      seen.cue = FocusCueShown(box);
      AccessibleReader reader(box);
      if (reader.Ok()) {
        seen.title = reader.Row(CHILDID_SELF).name;
        seen.role = reader.Row(CHILDID_SELF).role;
        for (const AccessibleRow& row : reader.Rows())
          if (row.role == ROLE_SYSTEM_STATICTEXT) seen.texts.push_back(row.name);
      }
      boxes_.push_back(seen);
      Strokes(box, boxes_.size() == 1 ? "TE" : "E");  // 是 -> 否, Enter; the failure box's 确定
      return;
    }
  }

  void WaitForFailure() {
    // The worker reports by posted messages: run them until the failure box was answered.
    const DWORD start = GetTickCount();
    while (!(installer_.Procedure()->Failed() && !installer_.Procedure()->Installing() && boxes_.size() >= 2 &&
             !IsWindow(boxes_.back().window)) &&
           GetTickCount() - start < 30000) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    EXPECT_TRUE(installer_.Procedure()->Failed()) << "the install into a missing drive failed";
  }

  Installer& installer_;
  HWND window_ = nullptr;
  HWND answered_ = nullptr;
  std::vector<BoxSeen> boxes_;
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
    InstallScript(installer).Run();
    // After a failed install a close ends the process: the loop is ended instead.
    PostQuitMessage(0);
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
