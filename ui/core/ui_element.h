#pragma once
// The element base shared by the skinned window and every drawn control: geometry, caption,
// flags, children, event routines, visibility propagation, and the entry points through
// which the host window reaches the element.
//
// It reaches its host only through the element table and window messages; it must never
// include the window or control layers.
#include <windows.h>

#include <array>
#include <optional>
#include <vector>

#include "draw/state_image.h"
#include "draw/text.h"
#include "ui/core/element_facts.h"
#include "ui/core/routine.h"

// The event kinds, the index into the element's routines.
enum class EventKind : int {
  kLeftDown = 0,
  kLeftUp = 1,
  kRightDown = 2,
  kRightUp = 3,
  kClick = 4,
  kDoubleClick = 5,
  kRightDoubleClick = 6,
  kUnused = 7,  // no setter, never fired
  kMouseEnter = 8,
  kMouseLeave = 9,
  kKeyDown = 10,
  kKeyUp = 11,
  kResize = 12,
  kMove = 13,
  kFocus = 14,
  kBlur = 15,
  kDestroy = 16,
};
constexpr int kEventKindCount = 17;

// Paint reasons: draw into the element's buffer only, or draw and present.
constexpr int kPaintBufferOnly = 0;
constexpr int kPaintAndPresent = 9;
// lParam of WM_SHOWWINDOW sent by a parent element: the change comes from the parent.
constexpr LPARAM kShowFromParent = 0x10000;

// The values SetAttributes stores; an absent one keeps the current value.
struct ElementAttributes {
  std::optional<int> host_x, host_y, left, top, width, height, skin_word, visible, disabled, extra_word1,
      extra_word2;
  const StateImage* skin = nullptr;  // present: the element keeps its own copy
};

class UiElement {
 public:
  UiElement();  // starts GDI+ once per process
  virtual ~UiElement() = default;
  UiElement(const UiElement&) = default;  // deep copy: texts and lists are values
  UiElement& operator=(const UiElement&) = default;

  // The element's message handler; the base lets every message go on (1).
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Draws the element; empty in the base.
  virtual void Paint(int reason);
  // The routine of an event kind; empty for a kind outside 0..16.
  Routine GetEventRoutine(int kind) const;
  virtual void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
  virtual void OnAnimationTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
  virtual void OnScrollPosition(int position);
  // Runs before HandleMessage; 1 swallows the message.
  virtual int PreviewMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // What the element is for the keyboard and a screen reader; the base is nothing.
  virtual ElementFacts Facts() const { return {}; }

  void SetValue(int value) { value_ = value; }
  int GetValue() const { return value_; }

  // Geometry relative to the parent: without a value they read, with one they store.
  virtual int Left(std::optional<int> value = std::nullopt);
  virtual int Top(std::optional<int> value = std::nullopt);
  virtual int Width(std::optional<int> value = std::nullopt);
  virtual int Height(std::optional<int> value = std::nullopt);
  // 0 without a host. The setter also enables or disables the host window.
  virtual int Disabled(std::optional<int> value = std::nullopt);
  // 0 without a host. The setter also shows (SW_SHOWNA) or hides the host window.
  virtual int Visible(std::optional<int> value = std::nullopt);
  // Sets the element's visibility in the host's table and passes it on to its children.
  int ApplyVisibility(int visible, std::optional<int> set = std::nullopt, std::optional<int> redraw = std::nullopt,
                      std::optional<int> from_parent = std::nullopt);

  RECT GetHostRect() const;
  RECT GetLocalRect() const;
  void SetHostWindow(HWND window) { host_window_ = window; }
  HWND GetHostWindow() const { return host_window_; }
  void SetAttributes(const ElementAttributes& attributes);
  int GetParentIndex() const { return parent_index_; }
  void SetParentIndex(int index) { parent_index_ = index; }
  // Replaces `image` with a copy of the skin; returns the skin word.
  int GetSkin(StateImage& image) const {
    image = skin_;
    return skin_word_;
  }
  const StateImage& Skin() const { return skin_; }

  // The caption: without text it returns a copy; with text it stores it and, unless
  // redraw is given as 0, sends WM_SETTEXT to the host.
  virtual Text Caption(std::optional<Text> text = std::nullopt, std::optional<int> redraw = std::nullopt);
  void StoreText(const Text& text) { text_ = text; }
  // The caption, absent when none was ever set.
  std::optional<Text> GetText() const { return text_; }

  void SetIndex(int index) { index_ = index; }
  int GetIndex() const { return index_; }

  void SetOnLeftDown(Routine routine) { SetRoutine(EventKind::kLeftDown, std::move(routine)); }
  void SetOnLeftUp(Routine routine) { SetRoutine(EventKind::kLeftUp, std::move(routine)); }
  void SetOnRightDown(Routine routine) { SetRoutine(EventKind::kRightDown, std::move(routine)); }
  void SetOnRightUp(Routine routine) { SetRoutine(EventKind::kRightUp, std::move(routine)); }
  void SetOnClick(Routine routine) { SetRoutine(EventKind::kClick, std::move(routine)); }
  void SetOnDoubleClick(Routine routine) { SetRoutine(EventKind::kDoubleClick, std::move(routine)); }
  void SetOnRightDoubleClick(Routine routine) { SetRoutine(EventKind::kRightDoubleClick, std::move(routine)); }
  void SetOnMouseEnter(Routine routine) { SetRoutine(EventKind::kMouseEnter, std::move(routine)); }
  void SetOnMouseLeave(Routine routine) { SetRoutine(EventKind::kMouseLeave, std::move(routine)); }
  void SetOnKeyDown(Routine routine) { SetRoutine(EventKind::kKeyDown, std::move(routine)); }
  void SetOnKeyUp(Routine routine) { SetRoutine(EventKind::kKeyUp, std::move(routine)); }
  void SetOnResize(Routine routine) { SetRoutine(EventKind::kResize, std::move(routine)); }
  void SetOnMove(Routine routine) { SetRoutine(EventKind::kMove, std::move(routine)); }
  void SetOnFocus(Routine routine) { SetRoutine(EventKind::kFocus, std::move(routine)); }
  void SetOnBlur(Routine routine) { SetRoutine(EventKind::kBlur, std::move(routine)); }
  void SetOnDestroy(Routine routine) { SetRoutine(EventKind::kDestroy, std::move(routine)); }

  // Entry points bound to this object; they stay callable while the object exists.
  Routine PreviewRoutine();
  Routine MessageRoutine();
  Routine TimerRoutine();
  Routine AnimationTimerRoutine();
  Routine ScrollRoutine();
  Routine PaintRoutine();

  std::vector<int> GetChildren() const { return children_; }
  void AddChild(int index) { children_.push_back(index); }
  void RemoveChild(int index);
  int GetX() const { return host_x_; }
  int GetY() const { return host_y_; }
  int IsCreated() const { return host_window_ != nullptr; }
  // Back to the constructed state, except the disabled flag, the second creation word,
  // the marker and the destroy routine.
  void ResetElement();
  int GetVisibleFlag() const { return visible_; }
  void SetVisibleFlag(int visible) { visible_ = visible; }
  int GetDisabledFlag() const { return disabled_; }
  void SetDisabledFlag(int disabled) { disabled_ = disabled; }
  // Elements with the same parent whose rectangles meet element `index`'s, top first.
  std::vector<int> GetOverlapping(int index) const;
  int Marker(std::optional<int> value = std::nullopt);
  void SetExtraPair(int a, int b) { extra_a_ = a, extra_b_ = b; }
  int ExtraWord1() const { return extra_word1_; }
  int ExtraWord2() const { return extra_word2_; }

 protected:
  enum class Geometry { kLeft, kTop, kWidth, kHeight };
  // Called by a geometry setter after storing `value`; the window moves or sizes its real
  // window there, to that value alone.
  virtual void OnGeometryChanged(Geometry, int) {}
  // True for an embedded child window, whose hidden state is kept in "Fc_Ckmqyc".
  virtual bool KeepsHiddenProperty() const { return false; }
  void SetRoutine(EventKind kind, Routine routine) { event_routines_[static_cast<int>(kind)] = std::move(routine); }

 private:
  std::vector<int> children_;
  HWND host_window_ = nullptr;
  int extra_a_ = 0, extra_b_ = 0;
  int value_ = 0;
  int parent_index_ = 0;
  int index_ = 0;
  int host_x_ = 0, host_y_ = 0;
  int left_ = 0, top_ = 0;
  int width_ = 0, height_ = 0;
  int extra_word1_ = 0, extra_word2_ = 0;
  int disabled_ = 0;
  int visible_ = 0;
  std::optional<Text> text_;
  int skin_word_ = 0;
  StateImage skin_;
  int marker_ = 0;
  std::array<Routine, kEventKindCount> event_routines_;
};

// Sends a message to element `index` of `window` through its message entry; 0 when the
// window is not skinned or the number is not a live element.
LRESULT SendElementMessage(int index, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The element that receives every mouse message while a button is held.
void SetCapturedElement(HWND window, int index);
void ClearCapturedElement(HWND window);
// Modifier keys held now: Ctrl 1, Shift 2, Alt 4.
int ModifierKeys();
