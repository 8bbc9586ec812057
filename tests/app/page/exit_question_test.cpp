// The exit question on the real page, built in this process by the installer's own start-up:
// the system's box is owned by the page (modal to it and centred on it), and once it is
// answered "否" (with the mouse or with N) the page has the keyboard again: the system's keys
// reach it, and Tab moves its focus.
#include <gtest/gtest.h>

#include <string>

#include "app/installer.h"
#include "app/page/installer_page.h"
#include "ui/core/keyboard_state.h"
#include "ui/core/routine.h"

namespace {

constexpr wchar_t kQuestionTitle[] = L"提示";

// Stops at the system's visible dialog box with the question's title and keeps it in the
// HWND that `data` points at. A CALLBACK function, not a lambda: the i686 build needs stdcall.
BOOL CALLBACK KeepQuestionBox(HWND window, LPARAM data) {
  wchar_t title[32] = {}, kind[16] = {};
  GetWindowTextW(window, title, 32);
  GetClassNameW(window, kind, 16);
  if (std::wstring(kind) != L"#32770" || std::wstring(title) != kQuestionTitle || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(data) = window;
  return FALSE;
}

// The system's dialog box of this thread with the question's title, or nullptr.
HWND FindQuestionBox() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), KeepQuestionBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

// How the user answers "否".
struct Answer {
  const char* how;
  void (*give)(HWND box);
};

const Answer kAnswers[] = {
    {"a click on 否", [](HWND box) { SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0); }},
    {"the key N", [](HWND box) {
       // As the system delivers a key: to the focused control, through the box's own loop.
       HWND focus = GetFocus();
       PostMessageW(focus ? focus : box, WM_KEYDOWN, 'N', 1);
       PostMessageW(focus ? focus : box, WM_CHAR, 'n', 1);
       PostMessageW(focus ? focus : box, WM_KEYUP, 'N', 1 | (1u << 30) | (1u << 31));
     }},
};

class ExitQuestionScript {
 public:
  explicit ExitQuestionScript(Installer& installer) : installer_(installer) {}

  void Run() {
    window_ = installer_.Objects().main_window.Handle();
    ASSERT_TRUE(window_);
    for (const Answer& answer : kAnswers) AskAndAnswer(answer);
  }

 private:
  int Focused() const { return static_cast<int>(SendMessageA(window_, kMsgGetFocusElement, 0, 0)); }

  void AskAndAnswer(const Answer& answer) {
    SetForegroundWindow(window_);
    SetFocus(window_);
    bool seen = false;
    UINT_PTR timer = 0;
    timer = StartThreadTimer(400, [&](RoutineArgs) -> RoutineWord {
      HWND box = FindQuestionBox();
      if (!box) return 0;  // not up yet
      StopThreadTimer(timer);
      seen = true;
      CheckOwnedAndCentred(box, answer.how);
      answer.give(box);
      return 0;
    });
    // "退出", as its click runs it: the question is asked, the call returns once answered.
    InstallProcedure* procedure = installer_.Procedure();
    ASSERT_TRUE(procedure);
    procedure->OnExitClick();
    StopThreadTimer(timer);
    ASSERT_TRUE(seen) << answer.how << ": no question was asked";
    EXPECT_TRUE(IsWindowEnabled(window_)) << answer.how;
    // The system gives its keys to the focus window: the page must hold it again.
    EXPECT_EQ(GetActiveWindow(), window_) << answer.how << ": the page is not active";
    EXPECT_EQ(GetFocus(), window_) << answer.how << ": the keys go elsewhere";
    // Tab sent where the system sends keys moves the page's focus on.
    const int before = Focused();
    HWND focus = GetFocus();
    if (focus) {
      SendMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
      SendMessageW(focus, WM_KEYUP, VK_TAB, 1 | (1u << 30) | (1u << 31));
    }
    EXPECT_NE(Focused(), before) << answer.how << ": Tab did not move the focus";
  }

  void CheckOwnedAndCentred(HWND box, const char* how) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), window_) << how << ": the question is not owned by the page";
    EXPECT_FALSE(IsWindowEnabled(window_)) << how << ": the page is not disabled while it asks";
    RECT page = {}, question = {};
    GetWindowRect(window_, &page);
    GetWindowRect(box, &question);
    const int page_x = (page.left + page.right) / 2, page_y = (page.top + page.bottom) / 2;
    const int box_x = (question.left + question.right) / 2, box_y = (question.top + question.bottom) / 2;
    EXPECT_LE(std::abs(box_x - page_x), 2) << how << ": not centred across the page";
    EXPECT_LE(std::abs(box_y - page_y), 2) << how << ": not centred down the page";
  }

  Installer& installer_;
  HWND window_ = nullptr;
};

TEST(ExitQuestion, OwnedByThePageWhichHasTheKeyboardAgainAfterNo) {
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
    ExitQuestionScript(installer).Run();
    PostMessageA(installer.Objects().main_window.Handle(), WM_CLOSE, 0, 0);
    return 0;
  });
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
