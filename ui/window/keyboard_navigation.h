#pragma once
// The keyboard in every skinned window: the Tab order, which element Space, Enter and
// Esc press, and the focus cue's state. SkinWindow's key handling (message_router.cpp)
// calls these; the functions here work on a window's element table alone and send no
// messages, so they can be tested without a window.
#include <vector>

#include "ui/core/element_facts.h"
#include "ui/core/element_table.h"

namespace keyboard {

// True when element `number` may hold the focus: live, focusable, visible, enabled, and
// its parent (if any) enabled.
bool CanHoldFocus(const ElementTable& table, int number);
// Every live element number in Tab order: by tab-order key (the element's own number when
// it has none), ties in creation order.
std::vector<int> TabSequence(const ElementTable& table);
// The element Tab (or Shift+Tab, `backwards`) moves the focus to from `from` (0 = none):
// the next one in Tab order that can hold the focus, wrapping around; 0 when no other
// element can, or `from` itself when it is the only one.
int NextInTabOrder(const ElementTable& table, int from, bool backwards);
// The element Enter presses: the focused push button or link, else the default element.
// 0 when that cannot be pressed (disabled or hidden).
int EnterTarget(const ElementTable& table);
// The element Esc presses: the cancel element when it can be pressed. `close` is set when
// the window has no cancel element, so Esc closes the window.
int EscapeTarget(const ElementTable& table, bool* close);
// The facts of an element, nothing for a number that is not live.
ElementFacts FactsOf(const ElementTable& table, int number);

}  // namespace keyboard
