// The keyboard in skinned windows: the Tab order, Space, Enter and Esc, where the focus
// starts and where it goes when its element is disabled or hidden, the focus cue, and the
// message box's keys.
#include <gtest/gtest.h>

#include <functional>

#include "host_fixture.h"
#include "key_input.h"
#include "tests/msgbox/box_fixture.h"
#include "tests/support/later.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/core/keyboard_state.h"
#include "ui/msgbox/skin_message_box.h"
#include "ui/window/keyboard_navigation.h"

namespace {

// --- the Tab order over a bare table -----------------------------------------------------

struct Entry {
  // Each field feeds one ElementRecord field, with visible going to effective_visible; a tab_order
  // of 0 leaves the element at its creation number, and any other value is a key that sorts it
  // among the numbers.
  bool focusable, visible, disabled;
  int tab_order;
};

// Registers the entries in list order, so the tests count the first entry as element 1, the second
// as 2, and so on; no call here ever returns a number, so every expectation below rests on that
// order.
ElementTable TableOf(std::initializer_list<Entry> entries) {
  ElementTable table;
  for (const Entry& e : entries) {
    ElementRecord record;
    record.focusable = e.focusable;
    record.effective_visible = e.visible;
    record.disabled = e.disabled;
    record.tab_order = e.tab_order;
    table.Register(std::move(record));
  }
  return table;
}

// Each case is a start element, a direction and the element expected next; 0 stands for no focus,
// so forward from 0 gives the first eligible element (1) and backward from 0 the last (6). From 4
// (disabled) or 5 (hidden) Tab still reaches 6, and from label 2 Shift+Tab reaches 1.
TEST(TabOrder, VisitsVisibleEnabledFocusableElementsAndWraps) {
  // 1 focusable, 2 label, 3 focusable, 4 disabled, 5 hidden, 6 focusable.
  ElementTable table = TableOf({{true, true, false, 0}, {false, true, false, 0}, {true, true, false, 0},
                                {true, true, true, 0}, {true, false, false, 0}, {true, true, false, 0}});
  struct Case {
    int from;
    bool backwards;
    int expected;
  } cases[] = {{0, false, 1}, {1, false, 3}, {3, false, 6}, {6, false, 1},  // wraps
               {0, true, 6},  {1, true, 6},  {6, true, 3},  {3, true, 1},
               {4, false, 6}, {5, false, 6}, {2, true, 1}};  // from an element that cannot hold it
  // The stream message names the start and direction, because a single EXPECT_EQ covers all eleven
  // cases.
  for (const Case& c : cases)
    EXPECT_EQ(keyboard::NextInTabOrder(table, c.from, c.backwards), c.expected)
        << "from " << c.from << (c.backwards ? " backwards" : "");
}

// The sequence orders by key: element 3 has key 1, element 2 keeps position 2, element 1 has key
// 9, which gives 3, 2, 1. Tab from 1 wraps to 3, and Shift+Tab from 3 wraps back to 1.
TEST(TabOrder, TabOrderKeysOverrideCreationOrder) {
  // Element 3 goes first (key 1), element 1 last (key 9), element 2 keeps its number.
  ElementTable table = TableOf({{true, true, false, 9}, {true, true, false, 0}, {true, true, false, 1}});
  EXPECT_EQ(keyboard::TabSequence(table), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(keyboard::NextInTabOrder(table, 0, false), 3);
  EXPECT_EQ(keyboard::NextInTabOrder(table, 3, false), 2);
  EXPECT_EQ(keyboard::NextInTabOrder(table, 1, false), 3) << "wraps";
  EXPECT_EQ(keyboard::NextInTabOrder(table, 3, true), 1);
}

// With a single focusable element, Tab from it returns that same element; in an empty table the
// result is 0, which means no element holds the focus.
TEST(TabOrder, AnOnlyElementKeepsTheFocusAndAnEmptyTableHasNone) {
  ElementTable one = TableOf({{true, true, false, 0}, {false, true, false, 0}});
  EXPECT_EQ(keyboard::NextInTabOrder(one, 1, false), 1);
  EXPECT_EQ(keyboard::NextInTabOrder(TableOf({}), 0, false), 0);
}

// --- keys on a host with real controls ----------------------------------------------------

class KeyboardTest : public HostFixture {
 protected:
  // Creates an 80 by 32 flat button at x, y and returns the element number the host gave it; the
  // click routine adds one to *clicks, so the counter must outlive the button.
  int Flat(Button& button, const Text& text, int x, int y, int* clicks) {
    Button::Options options;
    options.text = text, options.x = x, options.y = y, options.width = 80, options.height = 32;
    int index = button.CreateFlat(host_, options);
    // The comma expression increments the counter and then returns 0 as the routine's word.
    button.SetOnClick([clicks](RoutineArgs) { return ++*clicks, 0; });
    return index;
  }
  // The host answers kMsgGetFocusElement with the number of the focused element, or 0 when none
  // holds it.
  int Focused() const { return static_cast<int>(SendMessageA(host_, kMsgGetFocusElement, 0, 0)); }
};

// The Tab order follows creation (install, exit, other, agree) and not position, which is why
// "other" at x 100 comes after "exit" at x 200.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonElseTheDefaultAndEscTheCancel) {
  Button install, exit, other;
  CheckBox agree;
  int installs = 0, exits = 0, others = 0, changes = 0;
  int install_index = Flat(install, "安装", 10, 150, &installs);
  int exit_index = Flat(exit, "退出", 200, 150, &exits);
  int other_index = Flat(other, "其他", 100, 150, &others);
  CheckBox::Options box;
  box.x = 10, box.y = 10, box.width = 120, box.height = 16, box.text = "同意", box.checked = true;
  int agree_index = agree.CreateCheckBox(host_, box);
  // The change routine counts each toggle, so changes shows whether Space reached the check box's
  // routine and not only its state.
  agree.SetOnChange([&](RoutineArgs) { return ++changes, 1; });
  // Both results are asserted because the focus check that follows depends on the default element
  // having been accepted.
  ASSERT_TRUE(SetCancelElement(host_, exit_index));
  ASSERT_TRUE(SetDefaultElement(host_, install_index));
  EXPECT_EQ(Focused(), install_index) << "the focus starts on the default button";

  Strokes(host_, "E");
  EXPECT_EQ(installs, 1);
  // Tab moves on key up, so the focus has already reached the exit button when the Enter key goes
  // down.
  Strokes(host_, "TE");  // Tab is on key up: the focus is on the exit button when Enter goes down
  EXPECT_EQ(Focused(), exit_index);
  EXPECT_EQ(exits, 1) << "Enter presses the focused button";
  Strokes(host_, "TE");
  EXPECT_EQ(Focused(), other_index);
  EXPECT_EQ(others, 1);
  // Tab takes the focus to the check box, and Esc still presses the exit button, the cancel
  // element, from there.
  Strokes(host_, "TX");
  EXPECT_EQ(Focused(), agree_index);
  EXPECT_EQ(exits, 2) << "Esc presses the cancel button wherever the focus is";
  Strokes(host_, "E");
  EXPECT_EQ(installs, 2) << "on the check box Enter presses the default button";

  Strokes(host_, "_");
  EXPECT_EQ(agree.Checked(), 0) << "Space toggles the focused check box";
  EXPECT_EQ(changes, 1);
  // The default button is disabled while the focus stays on the check box, so Enter there has no
  // button to press.
  install.Disabled(1);
  Strokes(host_, "E");
  EXPECT_EQ(installs, 2) << "a disabled default button is not pressed";
  Strokes(host_, "_");
  EXPECT_EQ(agree.Checked(), 1) << "the box can be ticked again from the keyboard";

  // From the check box, Tab wraps past the disabled install button to exit; Shift+Tab then wraps
  // back over it to the check box and on to other.
  Strokes(host_, "T");
  EXPECT_EQ(Focused(), exit_index) << "the disabled button is skipped";
  Strokes(host_, "S");
  EXPECT_EQ(Focused(), agree_index) << "Shift+Tab goes back";
  Strokes(host_, "S");
  EXPECT_EQ(Focused(), other_index) << "and wraps";
}

// The host window has not been shown yet, so setting the default element must move only the host's
// element focus and leave the Win32 focus and activation with the other popup.
TEST_F(KeyboardTest, AWindowBuiltHiddenTakesTheKeyboardOnlyWhenShown) {
  // The user works in another window while the page is built.
  HWND other = CreateWindowExA(0, "QuillonControlsHost", "其他", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(other);
  SetForegroundWindow(other);
  SetFocus(other);
  ASSERT_EQ(GetFocus(), other);
  Button install;
  int installs = 0;
  int index = Flat(install, "安装", 10, 150, &installs);
  ASSERT_TRUE(SetDefaultElement(host_, index));
  EXPECT_EQ(Focused(), index) << "the element holds the window's own focus";
  EXPECT_EQ(GetFocus(), other) << "a hidden window does not take the keyboard";
  EXPECT_EQ(GetActiveWindow(), other) << "nor the activation";
  ShowWindow(host_, SW_SHOWNORMAL);
  // Only after ShowWindow does the host take the keyboard, and Enter then presses the element that
  // kept the focus while the window was hidden.
  EXPECT_EQ(GetFocus(), host_) << "showing it activates it, and so gives it the keyboard";
  EXPECT_EQ(Focused(), index);
  Strokes(host_, "E");
  EXPECT_EQ(installs, 1);
  DestroyWindow(other);
}

// Raw messages are sent here so the test controls key up and key down on their own; 3u << 30 sets
// the previous-state and transition bits that a key-up carries.
TEST_F(KeyboardTest, SpacePressesOnKeyUpOnlyAfterItsOwnKeyDown) {
  Button button;
  int clicks = 0;
  int index = Flat(button, "安装", 10, 150, &clicks);
  ASSERT_TRUE(SetDefaultElement(host_, index));
  SendMessageA(host_, WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_EQ(clicks, 0) << "nothing on key down";
  SendMessageA(host_, WM_KEYUP, VK_SPACE, 1u | 3u << 30);
  EXPECT_EQ(clicks, 1) << "once, on key up";
  // A second key-up without a matching key-down before it must not press the button again.
  SendMessageA(host_, WM_KEYUP, VK_SPACE, 1u | 3u << 30);
  EXPECT_EQ(clicks, 1) << "a key-up left over from another window presses nothing";
}

// Each change to the focused element moves the focus on in Tab order: first to second, then past
// the hidden second to third, then to 0 once nothing is left. Tab from 0 then reaches the
// re-enabled first button.
TEST_F(KeyboardTest, DisablingOrHidingTheFocusedElementMovesTheFocusOn) {
  Button a, b, c;
  int clicks = 0;
  int first = Flat(a, "一", 10, 150, &clicks), second = Flat(b, "二", 100, 150, &clicks),
      third = Flat(c, "三", 200, 150, &clicks);
  ASSERT_EQ(skin_.SetFocusElement(first), 1);
  a.Disabled(1);
  EXPECT_EQ(Focused(), second);
  b.Visible(0);
  EXPECT_EQ(Focused(), third);
  c.Disabled(1);
  EXPECT_EQ(Focused(), 0) << "nothing else can hold it";
  a.Disabled(0);
  Strokes(host_, "T");
  EXPECT_EQ(Focused(), first);
  // WM_SHOWWINDOW with FALSE hides the whole window, which is unlike hiding one element, and the
  // focus stays where it was.
  SendMessageA(host_, WM_SHOWWINDOW, FALSE, 0);
  EXPECT_EQ(Focused(), first) << "an element hidden with its window keeps the focus for its return";
}

// Both fields come from the same options; the second adds text "D:\\" and input_mode 1, and that
// is the field the test expects to pass Enter on to the default button.
TEST_F(KeyboardTest, AnEditableFieldKeepsEnterAndSpaceAndTheReadOnlyOneDoesNot) {
  Button install;
  int installs = 0;
  int install_index = Flat(install, "安装", 10, 150, &installs);
  EditBox field, folder;
  EditBox::Options options;
  options.x = 10, options.y = 10, options.width = 160, options.height = 18;
  int field_index = field.Create(host_, options);
  options.y = 40, options.text = "D:\\", options.input_mode = 1;
  int folder_index = folder.Create(host_, options);
  ASSERT_TRUE(SetDefaultElement(host_, install_index));
  ASSERT_EQ(skin_.SetFocusElement(field_index), 1);
  Strokes(host_, "E");
  EXPECT_EQ(installs, 0) << "Enter stays in a field that takes text";
  ASSERT_EQ(skin_.SetFocusElement(folder_index), 1);
  Strokes(host_, "E");
  EXPECT_EQ(installs, 1) << "a read-only field hands Enter to the default button";
}

// The close routine returns 0 and only counts, so a close request leaves the host alive for the
// IsWindow check.
TEST_F(KeyboardTest, EscWithItsCancelElementHiddenAsksTheWindowToCloseAsAltF4Does) {
  Button install, exit;
  int installs = 0, exits = 0, close_requests = 0;
  int install_index = Flat(install, "安装", 10, 150, &installs);
  int exit_index = Flat(exit, "退出", 200, 150, &exits);
  ASSERT_TRUE(SetCancelElement(host_, exit_index));
  ASSERT_TRUE(SetDefaultElement(host_, install_index));
  skin_.SetOnClose([&](RoutineArgs) -> RoutineWord { return ++close_requests, 0; });  // it stays open
  // Drains the thread's queue so that any work Esc posts, instead of sending, has run before the
  // counts are read.
  auto pump = [] {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  };
  Strokes(host_, "X");
  pump();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(close_requests, 0) << "a cancel element that can be pressed is pressed";
  // With the cancel element hidden it can no longer be pressed, so Esc falls back to the window's
  // close routine.
  exit.Visible(0);  // the page while it installs
  Strokes(host_, "X");
  pump();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(close_requests, 1) << "Esc asks the window's close routine";
  EXPECT_TRUE(IsWindow(host_));
}

// Pixel (12, 16) of the button's buffer stands for its face: the resting sample is taken with the
// focus ring already shown, so only hover can change it.
TEST_F(KeyboardTest, AKeyboardPressLeavesTheFaceThePointersPlaceCallsFor) {
  Button button;
  int clicks = 0;
  int index = Flat(button, "安装", 10, 150, &clicks);
  ASSERT_TRUE(SetDefaultElement(host_, index));
  SendMessageA(host_, WM_KEYDOWN, VK_SHIFT, 1);  // the focus ring shows from the first key on
  FinishAnimations(button);
  const BufferPixel resting = PixelOf(index, 12, 16);
  struct Case {
    const char* keys;
  } cases[] = {{"E"}, {"_"}};
  for (const Case& c : cases) {
    Strokes(host_, c.keys);
    FinishAnimations(button);
    EXPECT_FALSE(button.IsHot()) << c.keys << ": the pointer is not over it";
    EXPECT_EQ(PixelOf(index, 12, 16), resting) << c.keys << ": the face without hover";
  }
  EXPECT_EQ(clicks, 2);
  // The point (50, 166) lies inside the button, which spans x 10 to 90 and y 150 to 182, so the
  // pointer now hovers it.
  MoveTo(50, 166);  // the pointer comes over it
  FinishAnimations(button);
  const BufferPixel hover = PixelOf(index, 12, 16);
  ASSERT_NE(hover, resting);
  Strokes(host_, "E");
  FinishAnimations(button);
  EXPECT_TRUE(button.IsHot()) << "under the pointer it stays hot";
  EXPECT_EQ(PixelOf(index, 12, 16), hover);
}

// --- the focus cue ------------------------------------------------------------------------

// The darkest pixel of a column of an element's buffer, as the sum of its colour bytes.
int DarkestInColumn(const Buffer& buffer, int x, int top, int bottom) {
  // Starts at 765, the sum for white, which is also the result when the column has no opaque
  // pixel.
  int darkest = 3 * 255;
  for (int y = top; y < bottom; ++y) {
    BufferPixel p = buffer.PixelAt(x, y);
    // Pixels whose top (alpha) byte is 0 are skipped, so transparent corners do not count as dark.
    if ((p >> 24) == 0) continue;
    // Sums the three low bytes; for example 0xFF202020 gives 0x20 * 3 = 96.
    darkest = std::min<int>(darkest, ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
  }
  return darkest;
}

// The limits 3 * 150 and 3 * 90 are sums of channels: above 450 means the column stays light, and
// below 270 means a dark ring pixel is present.
TEST_F(KeyboardTest, TheFocusCueShowsOnlyOnceTheKeyboardWasUsed) {
  Button button, other;
  int clicks = 0;
  int index = Flat(button, "安装", 10, 150, &clicks);
  Flat(other, "退出", 200, 150, &clicks);
  CheckBox box;
  CheckBox::Options options;
  options.x = 10, options.y = 10, options.width = 120, options.height = 16, options.text = "同意", options.checked = true;
  int box_index = box.CreateCheckBox(host_, options);
  ASSERT_TRUE(SetDefaultElement(host_, index));
  FinishAnimations(button);
  const Buffer* face = BufferOf(index);
  ASSERT_TRUE(face);
  // Column 2 of a flat button: the ring's left edge, in the face's light inside otherwise.
  int before = DarkestInColumn(*face, 2, 8, 24);
  EXPECT_FALSE(FocusCueShown(host_));
  EXPECT_GT(before, 3 * 150) << "no cue on a window the keyboard has not touched";

  SendMessageA(host_, WM_KEYDOWN, VK_SHIFT, 1);  // any key shows the cue
  EXPECT_TRUE(FocusCueShown(host_));
  FinishAnimations(button);
  EXPECT_LT(DarkestInColumn(*BufferOf(index), 2, 8, 24), 3 * 90) << "the ring inside the focused button";

  ASSERT_EQ(skin_.SetFocusElement(box_index), 1);
  FinishAnimations(button);
  EXPECT_GT(DarkestInColumn(*BufferOf(index), 2, 8, 24), 3 * 150) << "the ring goes with the focus";
  // The check box's dotted rectangle runs around its caption, right of the box.
  auto opaque_near_top = [&] {
    const Buffer* face = BufferOf(box_index);
    int count = 0;
    for (int x = 18; x < 60 && face; ++x)
      for (int y = 0; y < 4; ++y) count += (face->PixelAt(x, y) >> 24) > 100;
    return count;
  };
  int with_cue = opaque_near_top();
  // UIS_SET with UISF_HIDEFOCUS is the system's request to hide the focus cue; the count must fall
  // by more than 5 pixels to show that the dotted rectangle is gone.
  SendMessageA(host_, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  EXPECT_GT(with_cue, opaque_near_top() + 5) << "the dotted focus rectangle, gone with the cue";
  EXPECT_FALSE(FocusCueShown(host_)) << "the system can hide it again";
}

// --- the message box ----------------------------------------------------------------------

Text FocusedCaption(HWND box) {
  // Prefers the element's accessible name from Facts, then its text, then an empty string;
  // "(none)" covers both an unknown number and a record without an element.
  int number = static_cast<int>(SendMessageA(box, kMsgGetFocusElement, 0, 0));
  const ElementRecord* entry = FindElement(box, number);
  if (!entry || !entry->element) return "(none)";
  std::optional<Text> name = entry->element->Facts().name;
  return name ? *name : entry->element->GetText().value_or("");
}

class MessageBoxKeys : public MessageBoxFixture {};

// The expected captions fix each box's order; for MB_YESNOCANCEL they show the focus starting on
// 取消, then 是, 否, the check box when it is shown, and 关闭 last before wrapping.
TEST_F(MessageBoxKeys, TabOrderIsTheButtonsThenTheCheckBoxThenTheCloseButton) {
  struct Case {
    int style;
    bool check;
    const char* keys;
    const char* focused;
  } cases[] = {
      {0, false, "", "确定"},
      {0, false, "T", "关闭"},
      {0, false, "TT", "确定"},
      {MB_YESNOCANCEL, false, "", "取消"},
      {MB_YESNOCANCEL, false, "T", "是"},
      {MB_YESNOCANCEL, false, "TT", "否"},
      {MB_YESNOCANCEL, false, "TTT", "关闭"},
      {MB_YESNOCANCEL, false, "S", "关闭"},
      {MB_YESNOCANCEL, true, "TTT", "不再提示"},
      {MB_YESNOCANCEL, true, "SS", "不再提示"},
      {MB_OKCANCEL, true, "TTTT", "确定"},
  };
  for (const Case& c : cases) {
    Text seen;
    // The body reads the pool's first box, which is the one ShowMessageBox opened, then posts
    // WM_CLOSE so that the call returns; seen is compared only after it does.
    Later look([&] {
      HWND box = pool_.At(1).Handle();
      Strokes(box, c.keys);
      seen = FocusedCaption(box);
      PostMessageA(box, WM_CLOSE, 0, 0);
    });
    MessageBoxOptions options;
    options.style = c.style;
    options.show_check = c.check;
    options.check_text = "不再提示";
    ShowMessageBox(host_, "文本", options);
    EXPECT_EQ(seen, c.focused) << "style " << c.style << " keys '" << c.keys << "'";
  }
}

// Each case is keys pressed in the box and the result it must return; in MB_YESNO the focus starts
// on 是, so "TE" gives No and "TTE" reaches the close button.
TEST_F(MessageBoxKeys, EnterEscSpaceAndTabAnswerTheBox) {
  struct Case {
    int style;
    const char* keys;
    int result;
  } cases[] = {
      {0, "E", kBoxOk},                  // Enter: the first button
      {0, "X", kBoxClosed},              // Esc without a cancel button: closes
      {MB_OKCANCEL, "X", kBoxCancel},    // Esc: the cancel button
      {MB_OKCANCEL, "T_", kBoxCancel},   // Space presses the focused button
      {MB_YESNO, "TE", kBoxNo},          // Enter presses the focused button
      {MB_YESNO, "TTE", kBoxClosed},     // the close button
      {MB_YESNOCANCEL, "TTE", kBoxNo},
  };
  for (const Case& c : cases) {
    Later answer([&] { Strokes(pool_.At(1).Handle(), c.keys); });
    MessageBoxOptions options;
    options.style = c.style;
    EXPECT_EQ(ShowMessageBox(host_, "文本", options), c.result) << "style " << c.style << " keys " << c.keys;
  }
}

TEST_F(MessageBoxKeys, SpaceTogglesTheBoxsCheckBox) {
  int state = -1;
  // The check box is shown, so the second Tab lands on it; state starts at -1 to prove the box
  // wrote it, and Enter there presses the default button, giving kBoxYes.
  Later answer([&] { Strokes(pool_.At(1).Handle(), "TT_E"); });  // 是, 否, the check box: Space, then Enter
  MessageBoxOptions options;
  options.style = MB_YESNO;
  options.show_check = true;
  options.check_text = "不再提示";
  options.check_state = &state;
  EXPECT_EQ(ShowMessageBox(host_, "文本", options), kBoxYes) << "Enter on the check box: the default button";
  EXPECT_EQ(state, 1);
}

}  // namespace
