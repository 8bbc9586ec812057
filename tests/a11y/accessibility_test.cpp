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
#include "tests/support/later.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/progress_bar.h"
#include "ui/core/display_scale.h"
#include "ui/core/keyboard_state.h"
#include "ui/msgbox/skin_message_box.h"
#include "ui/window/accessibility.h"

namespace {

// Runs the messages waiting: posted presses and the announcements of out-of-context hooks.
void PumpMessagesFor() {
  MSG message;
  // PeekMessageA with PM_REMOVE never waits: the loop ends as soon as the thread's queue is empty.
  // Messages posted while dispatching are run in the same call.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Each test builds its elements on the fixture's host window. Build must run before the members
// are used, and tests that show a message box create a MessageBoxPool first so the box can be
// reached through pool.At(1).
class AccessibilityTest : public HostFixture {
 protected:
  // The first test expects the reader's rows in this order of creation: label, check box, image
  // button (read as a link), flat button, edit field, progress bar. The progress bar is hidden at
  // position 37, which is read as the value 37%. The flat button is made the default element,
  // which shows as STATE_SYSTEM_DEFAULT.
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
  // Element numbers returned by CreateCheckBox and CreateFlat. The other elements are reached
  // through GetIndex().
  int check_ = 0, install_ = 0;
};

// Every field of every row is compared exactly, so an extra state bit or a row in another place
// fails the test.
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
      // It holds the window's focus, but the hidden window has not the keyboard's.
      {L"安装", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_DEFAULT, L"", L"按下"},
      {L"", ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY, L"D:\\", L""},
      {L"", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_INVISIBLE, L"37%", L""},
  };
  std::vector<AccessibleRow> rows = reader.Rows();
  // ASSERT, not EXPECT, on the count: the loop indexes the cases by the rows' index, and rows[3]
  // is read below.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(rows[i].name, c.name) << i;
    EXPECT_EQ(rows[i].role, c.role) << i;
    EXPECT_EQ(rows[i].state, c.state) << i;
    EXPECT_EQ(rows[i].value, c.value) << i;
    EXPECT_EQ(rows[i].action, c.action) << i;
  }
  // The button was created at (10, 150), 80 x 32, in client coordinates. The reader reports screen
  // coordinates, so the origin is converted before comparing.
  POINT origin = {10, 150};
  ClientToScreen(host_, &origin);
  EXPECT_EQ(rows[3].location.left, origin.x);
  EXPECT_EQ(rows[3].location.top, origin.y);
  EXPECT_EQ(rows[3].location.right - rows[3].location.left, 80);
  EXPECT_EQ(rows[3].location.bottom - rows[3].location.top, 32);
  // CHILDID_SELF reads the window itself: its name is the title set with SetWindowTextW above.
  AccessibleRow window = reader.Row(CHILDID_SELF);
  EXPECT_EQ(window.name, L"控件窗口");
  EXPECT_EQ(window.role, ROLE_SYSTEM_CLIENT);
  // While hidden, the button lacks STATE_SYSTEM_FOCUSED (its case above). ASSERT on GetFocus so a
  // window that failed to take the keyboard is not reported as a wrong state.
  ShowWindow(host_, SW_SHOWNORMAL);
  SetFocus(host_);
  ASSERT_EQ(GetFocus(), host_);
  EXPECT_EQ(reader.Named(L"安装").state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED)
      << "focused once the window has the keyboard";

  // Clearing the check box changes both its state and the name of its default action. Disabling
  // the default button must also move the element focus off it, which the masked compare checks.
  check_box_.Checked(0);
  install_button_.Disabled(1);
  AccessibleRow cleared = reader.Named(L"同意Quillon的");
  EXPECT_EQ(cleared.state & STATE_SYSTEM_CHECKED, 0);
  EXPECT_EQ(cleared.action, L"选中");
  EXPECT_EQ(reader.Named(L"安装").state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSED), STATE_SYSTEM_UNAVAILABLE)
      << "unavailable, and the focus has moved on";
}

// The click counter is read only after pumping, since the press may arrive as a posted message.
TEST_F(AccessibilityTest, TheDefaultActionPressesAndHitTestFindsTheElement) {
  Build();
  int clicks = 0;
  install_button_.SetOnClick([&](RoutineArgs) { return ++clicks, 0; });
  AccessibleReader reader(host_);
  ASSERT_TRUE(reader.Ok());
  LONG install_child = AccessibleChildId(host_, install_);
  // A child id of 0 would be CHILDID_SELF, the window itself, so a button must map to a positive
  // id.
  ASSERT_GT(install_child, 0);
  EXPECT_EQ(reader->accDoDefaultAction(Variant(install_child).Get()), S_OK);
  PumpMessagesFor();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(reader->accDoDefaultAction(Variant(AccessibleChildId(host_, check_)).Get()), S_OK);
  PumpMessagesFor();
  // The check box was checked at creation, so one default action leaves it cleared.
  EXPECT_EQ(check_box_.Checked(), 0) << "the check box's default action clears it";
  // (20, 160) lies inside the button's 80 x 32 rectangle at (10, 150).
  POINT inside = {20, 160};
  ClientToScreen(host_, &inside);
  Variant hit;
  EXPECT_EQ(reader->accHitTest(inside.x, inside.y, hit.Out()), S_OK);
  EXPECT_EQ(hit.Long(), install_child);
}

// What NotifyWinEvent announced for the host, as (event, child) pairs.
std::vector<std::pair<DWORD, LONG>> g_events;
// The window whose events OnWinEvent keeps; each test that installs that hook sets it and clears
// g_events first.
HWND g_watched = nullptr;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  // Only client-object events of the watched window are kept, so events from other windows of the
  // process (the hook covers the whole process) are ignored.
  if (window == g_watched && object == OBJID_CLIENT) g_events.emplace_back(event, child);
}

TEST_F(AccessibilityTest, FocusStateAndValueChangesAreAnnounced) {
  Build();
  g_watched = host_;
  g_events.clear();
  // An out-of-context hook delivers its events as messages to this thread, so they are recorded
  // only while PumpMessagesFor runs. The range from EVENT_OBJECT_FOCUS to EVENT_OBJECT_VALUECHANGE
  // covers the focus, state and value events checked below.
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, OnWinEvent,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  Strokes(host_, "T");            // from "安装" to the folder field
  check_box_.Checked(0);          // a state change
  progress_bar_.Position(50);     // a value change
  folder_.SetContent("E:\\");     // a value change
  PumpMessagesFor();
  UnhookWinEvent(hook);
  // Presence only: other events in the range may be recorded too, and each checked event need
  // appear just once.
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
  // The timer fires while ShowMessageBox is still waiting. It stops itself first so it reads the
  // box once. The reader's scope ends before WM_CLOSE is posted, and closing the box lets
  // ShowMessageBox return.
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
  // Stopped again for the case where the box closed before the timer fired.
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

// --- a modal box over the window -------------------------------------------------------

TEST_F(AccessibilityTest, BehindAModalBoxNothingIsAvailableToAReaderOrTheKeyboard) {
  MessageBoxPool pool;
  Build();
  ShowWindow(host_, SW_SHOWNORMAL);
  int clicks = 0;
  install_button_.SetOnClick([&](RoutineArgs) { return ++clicks, 0; });
  // The element focus before the box opens; keys and reader requests behind the box must leave it
  // unchanged.
  const int focused_before = skin_.GetFocusElement();
  struct Seen {
    LONG install_state = 0, link_state = 0;
    HRESULT action = S_OK, select = S_OK;
    int focused = 0;
  } seen;
  // The lambda reads the box through pool.At(1), so it runs while the box is open. Results go into
  // `seen` because the assertions can run only after ShowMessageBox returns.
  Later inside_box([&] {
    {
      AccessibleReader reader(host_);
      if (reader.Ok()) {
        seen.install_state = reader.Named(L"安装").state;
        seen.link_state = reader.Named(L"《免责声明与条款》").state;
        seen.action = reader->accDoDefaultAction(Variant(AccessibleChildId(host_, install_)).Get());
        seen.select = reader->accSelect(SELFLAG_TAKEFOCUS, Variant(AccessibleChildId(host_, check_)).Get());
      }
    }
    Strokes(host_, "E_");  // keys sent to the window behind the box
    PumpMessagesFor();
    seen.focused = skin_.GetFocusElement();
    PostMessageA(pool.At(1).Handle(), WM_CLOSE, 0, 0);
  });
  ShowMessageBox(host_, "安装即表示同意条款", MessageBoxOptions());
  PumpMessagesFor();
  EXPECT_NE(seen.install_state & STATE_SYSTEM_UNAVAILABLE, 0) << "安装 behind the box";
  EXPECT_NE(seen.link_state & STATE_SYSTEM_UNAVAILABLE, 0) << "the link behind the box";
  // Either refusal code is accepted; the call must only not succeed.
  EXPECT_TRUE(seen.action == DISP_E_MEMBERNOTFOUND || seen.action == E_FAIL) << std::hex << seen.action;
  EXPECT_TRUE(seen.select == DISP_E_MEMBERNOTFOUND || seen.select == E_FAIL) << std::hex << seen.select;
  EXPECT_EQ(seen.focused, focused_before) << "the focus stayed where it was";
  EXPECT_EQ(clicks, 0) << "neither the reader nor Enter pressed 安装 behind the box";
  AccessibleReader after(host_);
  ASSERT_TRUE(after.Ok());
  // A fresh reader after the box is gone must see the button available again.
  EXPECT_EQ(after.Named(L"安装").state & STATE_SYSTEM_UNAVAILABLE, 0) << "available again once it closed";
}

// What NotifyWinEvent announced about whole windows, as (event, window) pairs.
std::vector<std::pair<DWORD, HWND>> g_window_events;

void CALLBACK OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG child, DWORD, DWORD) {
  // Only events about whole objects (CHILDID_SELF) are kept, with their window, so the events of
  // one box can be counted by its handle.
  if (child == CHILDID_SELF) g_window_events.emplace_back(event, window);
}

// The box must read as a dialog with its message as a static text. Dialog start and end are
// announced once each, and EVENT_SYSTEM_ALERT only for the failure box (MB_ICONHAND). The hook
// range from EVENT_SYSTEM_ALERT to EVENT_SYSTEM_DIALOGEND covers all three events.
TEST_F(AccessibilityTest, AMessageBoxIsADialogWhoseTextIsReadAndWhoseLifeIsAnnounced) {
  MessageBoxPool pool;
  struct Case {
    int style;
    const char* text;
    const wchar_t* wide;
    bool alert;
  } cases[] = {
      {MB_ICONHAND, "无法写入文件", L"无法写入文件", true},  // the failure box
      {MB_YESNO | MB_ICONQUESTION, "确定要取消安装吗？", L"确定要取消安装吗？", false},
  };
  for (const Case& c : cases) {
    g_window_events.clear();
    // In context: called at once, while the window that ends still exists (Wine drops an
    // out-of-context event whose window is gone by the time it would be delivered).
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_DIALOGEND, GetModuleHandleA(nullptr),
                                         OnWindowEvent, GetCurrentProcessId(), 0, WINEVENT_INCONTEXT);
    ASSERT_TRUE(hook);
    // Set inside the lambda and used after the box has closed, only to match events by handle.
    HWND box = nullptr;
    LONG role = 0;
    bool text_child = false;
    Later inside_box([&] {
      box = pool.At(1).Handle();
      {
        AccessibleReader reader(box);
        if (reader.Ok()) {
          role = reader.Row(CHILDID_SELF).role;
          for (const AccessibleRow& row : reader.Rows())
            text_child = text_child || (row.role == ROLE_SYSTEM_STATICTEXT && row.name == c.wide);
        }
      }
      PostMessageA(box, WM_CLOSE, 0, 0);
    });
    MessageBoxOptions options;
    options.style = c.style;
    options.title = "安装失败";
    ShowMessageBox(host_, c.text, options);
    PumpMessagesFor();
    UnhookWinEvent(hook);
    // Counts, not presence: each announcement must happen exactly once per box.
    auto seen = [box](DWORD event) {
      return std::count(g_window_events.begin(), g_window_events.end(), std::make_pair(event, box));
    };
    EXPECT_EQ(role, ROLE_SYSTEM_DIALOG) << c.style;
    EXPECT_TRUE(text_child) << c.style << ": the message is a static text named by it";
    EXPECT_EQ(seen(EVENT_SYSTEM_DIALOGSTART), 1) << c.style;
    EXPECT_EQ(seen(EVENT_SYSTEM_DIALOGEND), 1) << c.style;
    EXPECT_EQ(seen(EVENT_SYSTEM_ALERT), c.alert ? 1 : 0) << c.style;
  }
}

// With no keys pressed on the owner the box opens with its focus cue hidden. After a Tab-like
// stroke ("T") it opens with the cue shown. UIS_INITIALIZE must not change either.
TEST_F(AccessibilityTest, ABoxShowsItsFocusCueAsItsOwnerDoes) {
  MessageBoxPool pool;
  Build();
  struct Case {
    const char* keys;  // on the owner before the box opens
    bool cue;
  } cases[] = {{"", false}, {"T", true}};
  for (const Case& c : cases) {
    Strokes(host_, c.keys);
    std::optional<bool> at_open, after_initialize;
    Later inside_box([&] {
      HWND box = pool.At(1).Handle();
      at_open = FocusCueShown(box);
      // The system's guess from the last input: the box keeps its owner's state.
      SendMessageA(box, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS), 0);
      after_initialize = FocusCueShown(box);
      PostMessageA(box, WM_CLOSE, 0, 0);
    });
    ShowMessageBox(host_, "文本", MessageBoxOptions());
    EXPECT_EQ(at_open, std::optional<bool>(c.cue)) << "keys '" << c.keys << "'";
    EXPECT_EQ(after_initialize, std::optional<bool>(c.cue)) << "keys '" << c.keys << "'";
  }
}

// --- names, states and navigation ------------------------------------------------------

TEST_F(AccessibilityTest, ANamedFieldHiddenControlsAndNavigationInTabOrder) {
  Build();
  // ASSERT, since the lookups below go by this name.
  ASSERT_TRUE(SetReaderName(host_, folder_.GetIndex(), "安装目录"));
  SetTabOrder(host_, label_.GetIndex(), 99);  // the label last, the others in creation order
  AccessibleReader reader(host_);
  ASSERT_TRUE(reader.Ok());
  EXPECT_EQ(reader.Named(L"安装目录").role, ROLE_SYSTEM_TEXT) << "the field is named by its label";
  EXPECT_EQ(reader.Named(L"安装目录").value, L"D:\\");

  const LONG progress = AccessibleChildId(host_, progress_bar_.GetIndex());
  // The hidden progress bar refuses the focus both from the reader and from SetFocusElement, which
  // returns 0.
  EXPECT_NE(reader->accSelect(SELFLAG_TAKEFOCUS, Variant(progress).Get()), S_OK);
  EXPECT_EQ(skin_.SetFocusElement(progress_bar_.GetIndex()), 0);
  link_.Visible(0);
  EXPECT_NE(reader->accSelect(SELFLAG_TAKEFOCUS, Variant(AccessibleChildId(host_, link_.GetIndex())).Get()), S_OK)
      << "a hidden link cannot take the focus";
  EXPECT_EQ(skin_.SetFocusElement(link_.GetIndex()), 0);
  // After the refused requests the focus is still on the default button.
  EXPECT_EQ(skin_.GetFocusElement(), install_);

  // Navigation follows the tab order and includes hidden elements. The first child is the check
  // box, the link hidden above still comes after it, and the label, moved to 99, comes last after
  // the progress bar.
  auto id = [this](int number) { return AccessibleChildId(host_, number); };
  struct Case {
    LONG direction;
    LONG from;
    LONG to;  // 0: none that way
  } cases[] = {
      {NAVDIR_FIRSTCHILD, CHILDID_SELF, id(check_)},
      {NAVDIR_LASTCHILD, CHILDID_SELF, id(label_.GetIndex())},
      {NAVDIR_NEXT, id(progress_bar_.GetIndex()), id(label_.GetIndex())},
      {NAVDIR_NEXT, id(check_), id(link_.GetIndex())},
      {NAVDIR_PREVIOUS, id(install_), id(link_.GetIndex())},
      {NAVDIR_PREVIOUS, id(check_), 0},
      {NAVDIR_NEXT, id(label_.GetIndex()), 0},
  };
  for (const Case& c : cases) {
    Variant end;
    HRESULT result = reader->accNavigate(c.direction, Variant(c.from).Get(), end.Out());
    // A direction with no element answers S_FALSE, and end.Long() then reads -1.
    EXPECT_EQ(result, c.to ? S_OK : S_FALSE) << c.direction << " from " << c.from;
    EXPECT_EQ(end.Long(), c.to ? c.to : -1) << c.direction << " from " << c.from;
  }
  Bstr name;
  // Names and values cannot be set through the reader: both put_ calls answer
  // DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(reader->put_accName(Variant(id(install_)).Get(), *name.Out()), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(reader->put_accValue(Variant(id(folder_.GetIndex())).Get(), *name.Out()), DISP_E_MEMBERNOTFOUND);
}

TEST_F(AccessibilityTest, ShowHideNameAndValueChangesOnAShownWindowAreAnnounced) {
  Build();
  ShowWindow(host_, SW_SHOWNORMAL);
  g_watched = host_;
  g_events.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_VALUECHANGE, nullptr, OnWinEvent,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  progress_bar_.Visible(1);
  install_button_.Visible(0);
  label_.SetCaption("正在安装");
  label_.SetCaption("正在安装");  // the same text again: no change
  progress_bar_.Position(38);
  PumpMessagesFor();
  UnhookWinEvent(hook);
  // Counted, so the repeated caption must not add a second EVENT_OBJECT_NAMECHANGE, and each
  // change is announced exactly once.
  auto count = [](DWORD event, LONG child) {
    return std::count(g_events.begin(), g_events.end(), std::make_pair(event, child));
  };
  EXPECT_EQ(count(EVENT_OBJECT_SHOW, AccessibleChildId(host_, progress_bar_.GetIndex())), 1);
  EXPECT_EQ(count(EVENT_OBJECT_HIDE, AccessibleChildId(host_, install_)), 1);
  EXPECT_EQ(count(EVENT_OBJECT_NAMECHANGE, AccessibleChildId(host_, label_.GetIndex())), 1);
  EXPECT_EQ(count(EVENT_OBJECT_VALUECHANGE, AccessibleChildId(host_, progress_bar_.GetIndex())), 1);
}

// --- hit testing at odd scales ----------------------------------------------------------

TEST_F(AccessibilityTest, TheMouseAndTheReaderFindAButtonInTheColumnsItIsDrawnIn) {
  Button button;
  Button::Options options;
  options.x = 10, options.y = 20, options.width = 81, options.height = 30, options.text = "安装";
  const int number = button.CreateFlat(host_, options);
  ShowWindow(host_, SW_SHOWNORMAL);
  // At each scale the button's drawn columns are worked out from its buffer. The mouse and
  // accHitTest are then checked at the first and last drawn columns and one column past each side.
  for (UINT dpi : {120u, 144u, 168u}) {
    const float scale = dpi / 96.0f;
    RECT suggested = {100, 100, 100 + ToDevice(320, scale), 100 + ToDevice(220, scale)};
    // WM_DPICHANGED carries the new DPI in both words of wParam and the suggested window rectangle
    // in lParam; ScaleOf must then report dpi / 96, such as 1.25 for 120.
    SendMessageA(host_, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    PumpMessagesFor();
    ASSERT_EQ(ScaleOf(host_), scale);
    // The drawn columns: the element's buffer, placed where the compositor puts it.
    const ElementRecord* entry = FindElement(host_, number);
    ASSERT_TRUE(entry && entry->buffer);
    const int first = ToDevice(entry->rect.left, scale);
    // The rightmost drawn column: the buffer's width, capped at the scaled right edge of the
    // element's rectangle, counted from `first`, minus one.
    const int last = first + std::min<int>(entry->buffer.width(), ToDevice(entry->rect.right, scale) - first) - 1;
    // y 35 in units lies inside the button's band from 20 to 50, so only the columns decide the
    // hit.
    const int row = ToDevice(35, scale);
    auto mouse_at = [&](int x) {
      SendMessageA(host_, WM_MOUSEMOVE, 0, MAKELPARAM(x, row));
      return skin_.GetHotElement();
    };
    AccessibleReader reader(host_);
    ASSERT_TRUE(reader.Ok());
    auto reader_at = [&](int x) {
      POINT point = {x, row};
      ClientToScreen(host_, &point);
      Variant hit;
      reader->accHitTest(point.x, point.y, hit.Out());
      return hit.Long();
    };
    const LONG child = AccessibleChildId(host_, number);
    EXPECT_NE(mouse_at(first - 1), number) << dpi << ": the column left of the drawing";
    EXPECT_EQ(mouse_at(first), number) << dpi;
    EXPECT_EQ(mouse_at(last), number) << dpi;
    EXPECT_NE(reader_at(first - 1), child) << dpi;
    EXPECT_EQ(reader_at(first), child) << dpi;
    EXPECT_EQ(reader_at(last), child) << dpi << ": the last drawn column";
    EXPECT_EQ(reader_at(last + 1), child) << dpi << ": the right edge counts as inside";
    EXPECT_EQ(mouse_at(last + 1), number) << dpi << ": for the mouse too";
  }
}

TEST_F(AccessibilityTest, AnObjectThatOutlivesItsWindowAnswersDisconnected) {
  // The object is taken before the window is destroyed, so every later call finds its window gone.
  IAccessible* object = CreateClientAccessible(host_);
  ASSERT_TRUE(object);
  DestroyWindow(host_);
  // Starts at 5 so the test sees that a disconnected call still writes 0 to its out value.
  LONG count = 5;
  EXPECT_EQ(object->get_accChildCount(&count), RPC_E_DISCONNECTED);
  EXPECT_EQ(count, 0);
  // Release returns the remaining count; 0 means this test held the only reference.
  EXPECT_EQ(object->Release(), 0u) << "the last reference frees it";
}

}  // namespace
