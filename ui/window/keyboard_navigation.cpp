// The Tab order and the key targets (pure functions over the element table), and the
// window's keyboard handling built on them: Tab and Shift+Tab, Space, Enter and Esc, the
// focus cue (WM_CHANGEUISTATE / WM_UPDATEUISTATE), and keeping the focus on an element
// that can hold it.
#include "ui/window/keyboard_navigation.h"

#include <algorithm>
#include <optional>

#include "ui/core/keyboard_state.h"
#include "ui/core/ui_element.h"
#include "ui/window/accessibility.h"
#include "ui/window/skin_window.h"

namespace keyboard {

bool CanHoldFocus(const ElementTable& table, int number) {
  const ElementRecord* entry = table.Find(number);
  if (!entry || !entry->focusable || !entry->effective_visible || entry->disabled) return false;
  const ElementRecord* parent = table.Find(entry->parent);
  return !(parent && parent->disabled);
}

std::vector<int> TabSequence(const ElementTable& table) {
  std::vector<std::pair<int, int>> keyed;  // (order key, number)
  table.ForEach([&keyed](const ElementRecord& entry) {
    keyed.emplace_back(entry.tab_order > 0 ? entry.tab_order : entry.number, entry.number);
  });
  std::stable_sort(keyed.begin(), keyed.end());
  std::vector<int> numbers;
  for (const auto& pair : keyed) numbers.push_back(pair.second);
  return numbers;
}

int NextInTabOrder(const ElementTable& table, int from, bool backwards) {
  std::vector<int> sequence = TabSequence(table);
  if (backwards) std::reverse(sequence.begin(), sequence.end());
  int count = static_cast<int>(sequence.size());
  auto at = std::find(sequence.begin(), sequence.end(), from);
  // With no focus (or a focus that is gone) the walk starts before the first element.
  int start = at == sequence.end() ? -1 : static_cast<int>(at - sequence.begin());
  for (int step = 1; step <= count; ++step) {
    int number = sequence[((start + step) % count + count) % count];
    if (CanHoldFocus(table, number)) return number;
  }
  return 0;
}

ElementFacts FactsOf(const ElementTable& table, int number) {
  const ElementRecord* entry = table.Find(number);
  return entry && entry->element ? entry->element->Facts() : ElementFacts{};
}

namespace {

bool CanPress(const ElementTable& table, int number) {
  const ElementRecord* entry = table.Find(number);
  if (!entry || !entry->effective_visible || entry->disabled) return false;
  const ElementRecord* parent = table.Find(entry->parent);
  return !(parent && parent->disabled) && IsPressable(FactsOf(table, number).role);
}

}  // namespace

int EnterTarget(const ElementTable& table) {
  int focused = table.tracked.focused;
  ElementRole role = FactsOf(table, focused).role;
  int target = role == ElementRole::kPushButton || role == ElementRole::kLink ? focused : table.tracked.default_element;
  return CanPress(table, target) ? target : 0;
}

int EscapeTarget(const ElementTable& table, bool* close) {
  int cancel = table.tracked.cancel_element;
  *close = cancel == 0;
  return CanPress(table, cancel) ? cancel : 0;
}

}  // namespace keyboard

namespace {

bool IsRepeat(LPARAM lparam) { return (lparam & (1L << 30)) != 0; }

// An editable field keeps Enter and Space for itself.
bool TypesText(const ElementFacts& facts) { return facts.role == ElementRole::kEditableText && !facts.read_only; }

}  // namespace

bool SkinWindow::MoveFocus(bool backwards) {
  WindowRecord* record = OwnRecord();
  if (!record) return false;
  int next = keyboard::NextInTabOrder(record->elements, Tracked().focused, backwards);
  if (next == 0 || next == Tracked().focused) return false;
  SetFocusTo(next, false);
  return true;
}

void SkinWindow::KeepFocusOnFitElement() {
  WindowRecord* record = OwnRecord();
  int focused = Tracked().focused;
  if (keeps_focus_while_hidden_ || !record || focused == 0 || keyboard::CanHoldFocus(record->elements, focused))
    return;
  int next = keyboard::NextInTabOrder(record->elements, focused, false);
  if (next != 0) return SetFocusTo(next, false);
  DropFocus();  // nothing else can hold it
}

void SkinWindow::ShowFocusCue() {
  if (Tracked().focus_cue_shown) return;
  SendMessageA(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

std::optional<bool> SkinWindow::OwnerFocusCue() const {
  if (!owner_ || !ElementsOf(owner_)) return std::nullopt;
  return FocusCueShown(owner_);
}

void SkinWindow::TakeOwnerUiState() {
  // A box opened from the keyboard (Enter on a link) shows its cue as its owner does.
  if (std::optional<bool> shown = OwnerFocusCue()) Tracked().focus_cue_shown = *shown;
}

void SkinWindow::OnUpdateUiState(WPARAM wparam) {
  if (!(HIWORD(wparam) & UISF_HIDEFOCUS)) return;
  const WORD action = LOWORD(wparam);
  std::optional<bool> shown;
  if (action == UIS_SET || action == UIS_CLEAR) shown = action == UIS_CLEAR;
  // UIS_INITIALIZE (the system's guess from the last input): a window with a skinned owner
  // takes the owner's state, which saw the input; any other keeps what it saw itself.
  if (action == UIS_INITIALIZE) shown = OwnerFocusCue();
  if (!shown) return;
  ApplyFocusCue(*shown);
}

void SkinWindow::ApplyFocusCue(bool shown) {
  if (Tracked().focus_cue_shown == shown) return;
  Tracked().focus_cue_shown = shown;
  WindowRecord* record = OwnRecord();
  if (const ElementRecord* entry = record ? record->elements.Find(Tracked().focused) : nullptr)
    RoutineCall(Routine(entry->routines.paint), {kPaintAndPresent});
}

bool SkinWindow::PressElement(int number) {
  // What a click does, without the mouse: the element's press and release messages, its
  // left-down routine, and its left-up routine or else the click notification and the
  // click routine. Routines may close this window: only locals are used after them.
  HWND window = window_;
  WindowRecord* record = OwnRecord();
  const ElementRecord* entry = record ? record->elements.Find(number) : nullptr;
  if (!entry || !entry->element || entry->disabled || !entry->effective_visible) return false;
  // A window disabled behind a modal box presses nothing, whatever its elements say.
  if (!IsWindowEnabled(window)) return false;
  const RECT rect = entry->rect;
  const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
  UiElement* element = entry->element;
  Routine down = element->GetEventRoutine(static_cast<int>(EventKind::kLeftDown));
  Routine up = element->GetEventRoutine(static_cast<int>(EventKind::kLeftUp));
  Routine click = element->GetEventRoutine(static_cast<int>(EventKind::kClick));
  const LPARAM point = MAKELPARAM(x, y);
  const RoutineWord args[] = {number, x, y, ModifierKeys()};
  if (SendElementMessage(number, window, WM_LBUTTONDOWN, MK_LBUTTON, point) == 0) return true;
  if (down && RoutineCall(down, args, 4) == 0) return true;
  if (!FindElement(window, number)) return true;
  if (SendElementMessage(number, window, WM_LBUTTONUP, 0, point) == 0) return true;
  if (up) {
    RoutineCall(up, args, 4);
    return true;
  }
  SendElementMessage(number, window, kMsgBeforeClick, kPressWithoutPointer, point);
  if (click) RoutineCall(click, {number});
  return true;
}

bool SkinWindow::OnNavigationKey(UINT message, WPARAM key, LPARAM lparam) {
  if (message != WM_KEYDOWN && message != WM_KEYUP) return false;  // Alt+F4 and menus stay the system's
  bool up = message == WM_KEYUP;
  if (!up) ShowFocusCue();
  KeepFocusOnFitElement();
  WindowRecord* record = OwnRecord();
  if (!record) return false;
  const ElementTable& table = record->elements;
  int focused = table.tracked.focused;
  ElementFacts facts = keyboard::FactsOf(table, focused);
  switch (key) {
    case VK_TAB: {
      // The direction is read when Tab goes down too: Shift may be let go before Tab is.
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (!up) {
        Tracked().tab_backwards = shift;
        return true;
      }
      MoveFocus(shift || Tracked().tab_backwards);
      Tracked().tab_backwards = false;
      return true;
    }
    case VK_SPACE:
      if (!IsPressable(facts.role)) return false;
      if (!up) {
        Tracked().space_element = focused;
        return true;
      }
      // Only a Space that went down here presses: a key-up left over from another window
      // (a box that closed on key down) does nothing.
      if (Tracked().space_element == focused) {
        Tracked().space_element = 0;
        PressElement(focused);
      }
      return true;
    case VK_RETURN:
      if (TypesText(facts)) return false;
      if (!up && !IsRepeat(lparam))
        if (int target = keyboard::EnterTarget(table)) PressElement(target);
      return true;
    case VK_ESCAPE: {
      if (up || IsRepeat(lparam)) return true;
      bool close = false;
      if (int target = keyboard::EscapeTarget(table, &close)) {
        PressElement(target);
      } else if (close && mode_.modal) {
        Close();  // a modal box without a cancel element: Esc closes it
      } else if (!close && IsWindowEnabled(window_)) {
        // The cancel element is hidden or disabled (the page's "退出" while it installs):
        // Esc asks the window to close, as Alt+F4 does, and its close routine decides.
        SendMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);  // may close the window: nothing follows
      }
      return true;
    }
  }
  return false;
}
