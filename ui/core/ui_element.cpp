// The element base: geometry, caption, visibility propagation and the element entry points.
#include "ui/core/ui_element.h"

#include <algorithm>

#include "draw/gdiplus_api.h"
#include "ui/core/keyboard_state.h"
#include "ui/core/window_registry.h"

UiElement::UiElement() { EnsureGdiplusStarted(); }

// The base answers 1 so that a message it does not handle goes on to the host's default handling;
// subclasses return their own result.
LRESULT UiElement::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }
void UiElement::Paint(int) {}
void UiElement::OnTimer(HWND, UINT, UINT_PTR, DWORD) {}
void UiElement::OnAnimationTimer(HWND, UINT, UINT_PTR, DWORD) {}
void UiElement::OnScrollPosition(int) {}
int UiElement::PreviewMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

Routine UiElement::GetEventRoutine(int kind) const {
  // A kind outside 0..16, such as 17 or -1, gives an empty Routine instead of reading past the
  // 17-entry array.
  if (kind < 0 || kind >= kEventKindCount) return {};
  return event_routines_[kind];
}

int UiElement::Left(std::optional<int> value) {
  // Reading goes through GetLocalRect, so it gives the stored left_. Setting stores the value
  // first and then lets OnGeometryChanged act on that value alone.
  if (!value) return GetLocalRect().left;
  left_ = *value;
  OnGeometryChanged(Geometry::kLeft, *value);
  return left_;
}

int UiElement::Top(std::optional<int> value) {
  if (!value) return GetLocalRect().top;
  top_ = *value;
  OnGeometryChanged(Geometry::kTop, *value);
  return top_;
}

int UiElement::Width(std::optional<int> value) {
  // This is right minus left of the local rect. For example, left 10 and width 50 give 60 - 10 =
  // 50, which is width_ itself.
  if (!value) return GetLocalRect().right - GetLocalRect().left;
  width_ = *value;
  OnGeometryChanged(Geometry::kWidth, *value);
  return width_;
}

int UiElement::Height(std::optional<int> value) {
  if (!value) return GetLocalRect().bottom - GetLocalRect().top;
  height_ = *value;
  OnGeometryChanged(Geometry::kHeight, *value);
  return height_;
}

int UiElement::Disabled(std::optional<int> value) {
  // Without a host window, both reading and setting return 0 and nothing is stored.
  if (!host_window_) return 0;
  if (!value) return disabled_;
  // Any nonzero value counts as disabled, so 5 stores 1 and EnableWindow receives FALSE.
  disabled_ = *value != 0;
  EnableWindow(host_window_, !disabled_);
  return disabled_;
}

int UiElement::Visible(std::optional<int> value) {
  if (!host_window_) return 0;
  if (!value) return visible_;
  visible_ = *value != 0;
  ShowWindow(host_window_, visible_ ? SW_SHOWNA : SW_HIDE);
  // Only subclasses whose KeepsHiddenProperty is true mirror the state into the host's property,
  // writing 1 when hidden.
  if (KeepsHiddenProperty()) WriteProperty(host_window_, window_property::kChildHidden, !visible_);
  return visible_;
}

int UiElement::ApplyVisibility(int visible, std::optional<int> set, std::optional<int> redraw,
                               std::optional<int> from_parent) {
  // Table numbers are 1-based, so index 0 has no entry and the call changes nothing.
  if (index_ == 0) return 0;
  // Without `set`, the call only reads the cached flag and ignores `visible`.
  if (!set) return visible_;
  ElementRecord* entry = FindElement(host_window_, index_);
  if (!entry) return 0;
  // A change pushed down from a parent cannot show an element that hid itself: hidden_by_itself
  // wins and the element stays hidden.
  if (from_parent && *from_parent) {
    if (entry->hidden_by_itself) {
      visible_ = 0;
      entry->effective_visible = false;
      return 0;
    }
    visible_ = visible;
  } else {
    visible_ = visible;
    // A direct call records whether the element hid itself, and later pushes from the parent
    // consult this.
    entry->hidden_by_itself = !visible;
  }
  entry->effective_visible = visible != 0;
  if (entry->kind != 8) {
    HWND host = host_window_;
    for (int child : GetChildren()) {
      // Children run their own routines: look the child up again each time.
      ElementRecord* child_entry = FindElement(host, child);
      if (!child_entry) continue;
      if (!child_entry->hidden_by_itself) {
        // Each child hears of the change through WM_SHOWWINDOW with kShowFromParent, so it can
        // tell the change came from its parent. Children that hid themselves are marked not
        // visible and are sent 0.
        SendElementMessage(child, host, WM_SHOWWINDOW, visible != 0, kShowFromParent);
      } else {
        child_entry->effective_visible = false;
        SendElementMessage(child, host, WM_SHOWWINDOW, 0, kShowFromParent);
      }
    }
  }
  // When redraw is absent or nonzero, the element draws and presents; only an explicit 0 draws
  // into the buffer alone.
  Paint(redraw && *redraw == 0 ? kPaintBufferOnly : kPaintAndPresent);
  // Hiding tells the host that element index_ may have lost the focus.
  if (!visible) FocusMayHaveGone(host_window_, index_);  // a hidden element never keeps the focus
  return visible_;
}

// The host rect pairs the host-relative position with the same size as the local rect.
RECT UiElement::GetHostRect() const { return RECT{host_x_, host_y_, host_x_ + width_, host_y_ + height_}; }
RECT UiElement::GetLocalRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }

void UiElement::SetAttributes(const ElementAttributes& a) {
  // Only present values are copied, so absent attributes keep their current fields.
  auto store = [](int& field, const std::optional<int>& value) {
    if (value) field = *value;
  };
  store(host_x_, a.host_x);
  store(host_y_, a.host_y);
  store(left_, a.left);
  store(top_, a.top);
  store(width_, a.width);
  store(height_, a.height);
  store(skin_word_, a.skin_word);
  store(visible_, a.visible);
  store(disabled_, a.disabled);
  store(extra_word1_, a.extra_word1);
  store(extra_word2_, a.extra_word2);
  if (a.skin) skin_ = *a.skin;
}

Text UiElement::Caption(std::optional<Text> text, std::optional<int> redraw) {
  // A caption that was never set reads as an empty Text.
  if (!text) return text_.value_or(Text());
  text_ = *text;
  // The text is stored either way; only an explicit redraw of 0 skips WM_SETTEXT to the host's
  // procedure.
  if (!(redraw && *redraw == 0) && host_window_)
    SendMessageA(host_window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_->c_str()));
  return *text_;
}

Routine UiElement::PreviewRoutine() {
  // Each lambda captures `this`, so a copied element's routines still call the original object.
  return [this](RoutineArgs a) {
    // The arguments arrive as words: a[0] is the window, a[1] the message, a[2] wParam and a[3]
    // lParam.
    return PreviewMessage(WordToWindow(a[0]), static_cast<UINT>(a[1]), static_cast<WPARAM>(a[2]),
                          static_cast<LPARAM>(a[3]));
  };
}

Routine UiElement::MessageRoutine() {
  return [this](RoutineArgs a) {
    return static_cast<RoutineWord>(HandleMessage(WordToWindow(a[0]), static_cast<UINT>(a[1]),
                                                  static_cast<WPARAM>(a[2]), static_cast<LPARAM>(a[3])));
  };
}

Routine UiElement::TimerRoutine() {
  return [this](RoutineArgs a) {
    OnTimer(WordToWindow(a[0]), static_cast<UINT>(a[1]), static_cast<UINT_PTR>(a[2]), static_cast<DWORD>(a[3]));
    // The timer, animation, scroll and paint entries always return 0.
    return 0;
  };
}

Routine UiElement::AnimationTimerRoutine() {
  return [this](RoutineArgs a) {
    OnAnimationTimer(WordToWindow(a[0]), static_cast<UINT>(a[1]), static_cast<UINT_PTR>(a[2]),
                     static_cast<DWORD>(a[3]));
    return 0;
  };
}

Routine UiElement::ScrollRoutine() {
  return [this](RoutineArgs a) {
    OnScrollPosition(a[0]);
    return 0;
  };
}

Routine UiElement::PaintRoutine() {
  return [this](RoutineArgs a) {
    Paint(a[0]);
    return 0;
  };
}

void UiElement::RemoveChild(int index) {
  auto found = std::find(children_.begin(), children_.end(), index);
  // Only the first occurrence is removed; an index that is not a child is ignored.
  if (found != children_.end()) children_.erase(found);
}

void UiElement::ResetElement() {
  // The destroy routine is saved before event_routines_ is cleared and is put back afterwards, so
  // it survives the reset.
  Routine on_destroy = event_routines_[static_cast<int>(EventKind::kDestroy)];
  host_window_ = nullptr;
  children_.clear();
  value_ = parent_index_ = index_ = 0;
  host_x_ = host_y_ = left_ = top_ = width_ = height_ = 0;
  extra_word1_ = 0;
  visible_ = 0;
  text_ = Text();
  skin_word_ = 0;
  event_routines_ = {};
  event_routines_[static_cast<int>(EventKind::kDestroy)] = std::move(on_destroy);
}

std::vector<int> UiElement::GetOverlapping(int index) const {
  std::vector<int> overlapping;
  ElementTable* table = ElementsOf(host_window_);
  ElementRecord* self = table ? table->Find(index) : nullptr;
  if (!self) return overlapping;
  // Numbers run from Count() down to 1, so higher numbers come first in the result.
  for (int number = table->Count(); number >= 1; --number) {
    const ElementRecord* other = table->Find(number);
    RECT meet;
    // The loop skips the element itself, released numbers, entries that are not effectively
    // visible and entries with a different parent.
    if (number == index || !other || !other->effective_visible || other->parent != self->parent) continue;
    // The test uses the table's rects, not this object's geometry, and `index` need not be this
    // element's own index.
    if (IntersectRect(&meet, &other->rect, &self->rect)) overlapping.push_back(number);
  }
  return overlapping;
}

int UiElement::Marker(std::optional<int> value) {
  if (value) marker_ = *value;
  return marker_;
}

LRESULT SendElementMessage(int index, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  ElementRecord* entry = FindElement(window, index);
  if (!entry) return 0;
  Routine routine = entry->routines.message;  // the call may change the table
  // The window goes as the first word, matching a[0] in MessageRoutine.
  return RoutineCall(routine, {ToWord(window), static_cast<RoutineWord>(message), static_cast<RoutineWord>(wparam),
                               static_cast<RoutineWord>(lparam)});
}

void SetCapturedElement(HWND window, int index) {
  // For a window without a table this does nothing; an index of 0 means no captured element.
  if (ElementTable* table = ElementsOf(window)) table->tracked.captured = index;
}

void ClearCapturedElement(HWND window) { SetCapturedElement(window, 0); }

int ModifierKeys() {
  int modifiers = 0;
  // A negative GetKeyState value means the key is down, so Ctrl and Alt together give 1|4 = 5.
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= 1;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= 2;
  if (GetKeyState(VK_MENU) < 0) modifiers |= 4;
  return modifiers;
}
