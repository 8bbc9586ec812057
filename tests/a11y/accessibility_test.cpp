// A screen reader's view of skinned windows, read in-process through
// AccessibleObjectFromWindow: the elements as children with name, role, state, place,
// value and default action; the announcements of focus, state and value changes; and the
// message box's text and title.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "accessible_reader.h"
#include "host_fixture.h"
#include "key_input.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/progress_bar.h"
#include "ui/core/keyboard_state.h"
#include "ui/msgbox/skin_message_box.h"
#include "ui/window/accessibility.h"

namespace {

// Runs the messages waiting: posted presses and the announcements of out-of-context hooks.
void PumpMessagesFor() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

class AccessibilityTest : public HostFixture {
 protected:
  void Build() {
    Label::Options label;
    label.x = 10, label.y = 10, label.width = 100, label.height = 20, label.text = "免费";
    label_.Create(host_, label);
    CheckBox::Options box;
    box.x = 10, box.y = 40, box.width = 120, box.height = 16, box.text = "同意Quillon的", box.checked = true;
    check_ = check_box_.CreateCheckBox(host_, box);
    Button::Options link;
    link.x = 130, link.y = 40, link.width = 150, link.height = 16, link.text = "《免责声明与条款》";
    link_.CreateImage(host_, link);
    Button::Options button;
    button.x = 10, button.y = 150, button.width = 80, button.height = 32, button.text = "安装";
    install_ = install_button_.CreateFlat(host_, button);
    EditBox::Options field;
    field.x = 10, field.y = 100, field.width = 160, field.height = 18, field.text = "D:\\", field.input_mode = 1;
    folder_.Create(host_, field);
    ProgressBar::Options progress;
    progress.x = 2, progress.y = 80, progress.width = 300, progress.height = 10;
    progress_bar_.CreateProgressBar(host_, progress);
    progress_bar_.Position(37);
    progress_bar_.Visible(0);
    SetDefaultElement(host_, install_);
  }

  Label label_;
  CheckBox check_box_;
  Button link_, install_button_;
  EditBox folder_;
  ProgressBar progress_bar_;
  int check_ = 0, install_ = 0;
};

TEST_F(AccessibilityTest, TheElementsAreChildrenWithNameRoleStateAndValue) {
  Build();
  SetWindowTextW(host_, L"控件窗口");  // the title, kept in UTF-16
  AccessibleReader reader(host_);
  ASSERT_TRUE(reader.Ok()) << std::hex << reader.Result();
  struct Case {
    const wchar_t* name;
    LONG role;
    LONG state;  // exactly
    const wchar_t* value;
    const wchar_t* action;
  } cases[] = {
      {L"免费", ROLE_SYSTEM_STATICTEXT, 0, L"", L""},
      {L"同意Quillon的", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, L"", L"取消选中"},
      {L"《免责声明与条款》", ROLE_SYSTEM_LINK, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED, L"", L"按下"},
      {L"安装", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED, L"", L"按下"},
      {L"", ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY, L"D:\\", L""},
      {L"", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_INVISIBLE, L"37%", L""},
  };
  std::vector<AccessibleRow> rows = reader.Rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(rows[i].name, c.name) << i;
    EXPECT_EQ(rows[i].role, c.role) << i;
    EXPECT_EQ(rows[i].state, c.state) << i;
    EXPECT_EQ(rows[i].value, c.value) << i;
    EXPECT_EQ(rows[i].action, c.action) << i;
  }
  POINT origin = {10, 150};
  ClientToScreen(host_, &origin);
  EXPECT_EQ(rows[3].location.left, origin.x);
  EXPECT_EQ(rows[3].location.top, origin.y);
  EXPECT_EQ(rows[3].location.right - rows[3].location.left, 80);
  EXPECT_EQ(rows[3].location.bottom - rows[3].location.top, 32);
  AccessibleRow window = reader.Row(CHILDID_SELF);
  EXPECT_EQ(window.name, L"控件窗口");
  EXPECT_EQ(window.role, ROLE_SYSTEM_CLIENT);

  check_box_.Checked(0);
  install_button_.Disabled(1);
  AccessibleRow cleared = reader.Named(L"同意Quillon的");
  EXPECT_EQ(cleared.state & STATE_SYSTEM_CHECKED, 0);
  EXPECT_EQ(cleared.action, L"选中");
  EXPECT_EQ(reader.Named(L"安装").state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSED), STATE_SYSTEM_UNAVAILABLE)
      << "unavailable, and the focus has moved on";
}

TEST_F(AccessibilityTest, TheDefaultActionPressesAndHitTestFindsTheElement) {
  Build();
  int clicks = 0;
  install_button_.SetOnClick([&](RoutineArgs) { return ++clicks, 0; });
  AccessibleReader reader(host_);
  ASSERT_TRUE(reader.Ok());
  LONG install_child = AccessibleChildId(host_, install_);
  ASSERT_GT(install_child, 0);
  EXPECT_EQ(reader->accDoDefaultAction(Variant(install_child).Get()), S_OK);
  PumpMessagesFor();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(reader->accDoDefaultAction(Variant(AccessibleChildId(host_, check_)).Get()), S_OK);
  PumpMessagesFor();
  EXPECT_EQ(check_box_.Checked(), 0) << "the check box's default action clears it";
  POINT inside = {20, 160};
  ClientToScreen(host_, &inside);
  Variant hit;
  EXPECT_EQ(reader->accHitTest(inside.x, inside.y, hit.Out()), S_OK);
  EXPECT_EQ(hit.Long(), install_child);
}

// What NotifyWinEvent announced for the host, as (event, child) pairs.
std::vector<std::pair<DWORD, LONG>> g_events;
HWND g_watched = nullptr;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (window == g_watched && object == OBJID_CLIENT) g_events.emplace_back(event, child);
}

TEST_F(AccessibilityTest, FocusStateAndValueChangesAreAnnounced) {
  Build();
  g_watched = host_;
  g_events.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, OnWinEvent,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  Strokes(host_, "T");            // from "安装" to the folder field
  check_box_.Checked(0);          // a state change
  progress_bar_.Position(50);     // a value change
  folder_.SetContent("E:\\");     // a value change
  PumpMessagesFor();
  UnhookWinEvent(hook);
  auto seen = [](DWORD event, LONG child) {
    return std::find(g_events.begin(), g_events.end(), std::make_pair(event, child)) != g_events.end();
  };
  EXPECT_TRUE(seen(EVENT_OBJECT_FOCUS, AccessibleChildId(host_, folder_.GetIndex())));
  EXPECT_TRUE(seen(EVENT_OBJECT_STATECHANGE, AccessibleChildId(host_, check_)));
  EXPECT_TRUE(seen(EVENT_OBJECT_VALUECHANGE, AccessibleChildId(host_, progress_bar_.GetIndex())));
  EXPECT_TRUE(seen(EVENT_OBJECT_VALUECHANGE, AccessibleChildId(host_, folder_.GetIndex())));
}

TEST_F(AccessibilityTest, TheMessageBoxsTextAndTitleAreReadable) {
  MessageBoxPool pool;
  std::vector<AccessibleRow> rows;
  std::wstring title;
  UINT_PTR timer = StartThreadTimer(150, [&](RoutineArgs) -> RoutineWord {
    StopThreadTimer(timer);
    HWND box = pool.At(1).Handle();
    {
      AccessibleReader reader(box);
      if (reader.Ok()) {
        rows = reader.Rows();
        title = reader.Row(CHILDID_SELF).name;
      }
    }
    PostMessageA(box, WM_CLOSE, 0, 0);
    return 0;
  });
  MessageBoxOptions options;
  options.style = MB_OKCANCEL;
  options.title = "《免责声明与条款》";
  ShowMessageBox(host_, "安装即表示同意条款", options);
  StopThreadTimer(timer);
  EXPECT_EQ(title, L"《免责声明与条款》");
  auto has = [&rows](const std::wstring& name, LONG role) {
    return std::any_of(rows.begin(), rows.end(), [&](const AccessibleRow& r) { return r.name == name && r.role == role; });
  };
  EXPECT_TRUE(has(L"安装即表示同意条款", ROLE_SYSTEM_STATICTEXT));
  EXPECT_TRUE(has(L"确定", ROLE_SYSTEM_PUSHBUTTON));
  EXPECT_TRUE(has(L"取消", ROLE_SYSTEM_PUSHBUTTON));
  EXPECT_TRUE(has(L"关闭", ROLE_SYSTEM_PUSHBUTTON)) << "the close button is named by its tip";
}

TEST_F(AccessibilityTest, AnObjectThatOutlivesItsWindowAnswersDisconnected) {
  IAccessible* object = CreateClientAccessible(host_);
  ASSERT_TRUE(object);
  DestroyWindow(host_);
  LONG count = 5;
  EXPECT_EQ(object->get_accChildCount(&count), RPC_E_DISCONNECTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(object->Release(), 0u) << "the last reference frees it";
}

}  // namespace
