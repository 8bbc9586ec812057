/*
 * Reads and writes the keyboard settings kept in a skinned window's element table, which is
 * reached from the handle through ElementsOf; when a handle has no table, setters return false and
 * getters return 0. The default and cancel elements are stored among the table's tracked numbers,
 * and Release clears them when their element goes. The Tab order and the reader name are stored in
 * the element's own entry. Focus changes are never made here: two calls send the window a private
 * message and leave the decision to it.
 */
#include "ui/core/keyboard_state.h"

#include "ui/core/window_registry.h"

namespace {

TrackedElements* TrackedOf(HWND host) {
  ElementTable* table = ElementsOf(host);
  return table ? &table->tracked : nullptr;
}

}  // namespace

bool SetDefaultElement(HWND host, int number) {
  TrackedElements* tracked = TrackedOf(host);
  if (!tracked) return false;
  // A number with no live element stores 0, which clears the setting.
  tracked->default_element = FindElement(host, number) ? number : 0;
  // The window decides whether the element can hold the focus (1160 refuses a disabled one).
  if (tracked->focused == 0 && tracked->default_element) SendMessageA(host, kMsgSetFocusElement, number, 0);
  return true;
}

bool SetCancelElement(HWND host, int number) {
  TrackedElements* tracked = TrackedOf(host);
  if (!tracked) return false;
  tracked->cancel_element = FindElement(host, number) ? number : 0;
  return true;
}

int DefaultElement(HWND host) {
  TrackedElements* tracked = TrackedOf(host);
  return tracked ? tracked->default_element : 0;
}

int CancelElement(HWND host) {
  TrackedElements* tracked = TrackedOf(host);
  return tracked ? tracked->cancel_element : 0;
}

bool SetTabOrder(HWND host, int number, int order) {
  ElementRecord* entry = FindElement(host, number);
  if (!entry) return false;
  // Negative orders are stored as 0, which means creation order.
  entry->tab_order = order > 0 ? order : 0;
  return true;
}

bool SetReaderName(HWND host, int number, const Text& name) {
  ElementRecord* entry = FindElement(host, number);
  if (!entry) return false;
  entry->reader_name = name;
  return true;
}

bool FocusCueShown(HWND host) {
  TrackedElements* tracked = TrackedOf(host);
  return tracked && tracked->focus_cue_shown;
}

void FocusMayHaveGone(HWND host, int number) {
  TrackedElements* tracked = TrackedOf(host);
  // The message is sent, so the window handles it before this returns; it goes only when that
  // element holds the focus.
  if (tracked && number > 0 && tracked->focused == number) SendMessageA(host, kMsgCheckFocus, number, 0);
}
