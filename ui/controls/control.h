#pragma once
// The control base and the label. A control is a drawn element of a skinned host window:
// it registers in the host's element table, answers the element protocol through which the
// router, its parent and itself move, size, show, hide and repaint it, paints into its
// entry's buffer and presents its own rectangle. Controls stand on the lower layer
// (ui/core) and reach the window layer one way only (presenting a rectangle, the check-mark
// atlas); the window layer never includes them.
//
// How a focused control's messages get default processing: the host window's own
// procedure stays what default processing reaches, whatever has the focus. A control never
// writes the host's "Fc_hProc", so timers and WM_CLOSE/WM_DESTROY keep reaching the host.
#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "draw/graphics.h"
#include "draw/state_image.h"
#include "draw/text.h"
#include "ui/core/buffer.h"
#include "ui/core/routine.h"
#include "ui/core/ui_element.h"
#include "ui/core/window_registry.h"

// How a WM_MOVE to a control came about (its wParam); lParam is the address of the new
// local rectangle, or 0 to keep the current one.
enum : WPARAM {
  kMoveFromParent = 0,   // the parent moved: follow it, no repaint
  kMoveFromSetter = 1,   // Left/Top: repaint into the buffer
  kMoveAndPresent = 2,   // repaint and show at once
  kMoveReported = 3,     // sent by Move after the move: tell a container parent
  kMoveQuiet = 4,        // move without repainting
};

// Element kinds the controls use.
constexpr int kKindPlain = 0;
constexpr int kKindCheckBox = 3;    // repainted when it loses the focus
constexpr int kKindContainer = 15;  // told about its children's moves

// Element protocol messages between controls.
enum : UINT {
  kMsgSetBackground = WM_USER + 126,    // 1150: colour, alpha
  kMsgGetBackColour = WM_USER + 127,    // 1151
  kMsgGetBackAlpha = WM_USER + 128,     // 1152
  kMsgAddChild = WM_USER + 129,         // 1153: child number
  kMsgGetHostRect = WM_USER + 130,      // 1154: address of a process-wide copy of the host rectangle
  kMsgIsVisible = WM_USER + 131,        // 1155
  kMsgRemoveChild = WM_USER + 133,      // 1157: child number
  kMsgGetLocalRect = WM_USER + 134,     // 1158: address of a process-wide copy of the local rectangle
  kMsgPresent = WM_USER + 138,          // 1162
  kMsgChildMoved = WM_USER + 157,       // 1181: to a container, child number, address of its local rectangle
  kMsgChildRemoved = WM_USER + 158,     // 1182: to a container, child number
  kMsgStopAnimations = WM_USER + 159,   // 1183
};

// How a control draws its text. Sizes are GDI+ em sizes in pixels; style bits: 1 bold,
// 2 italic, 4 underline, 8 strikeout.
struct FontSpec {
  Text family = "宋体";
  int size = 12;
  int style = 0;
  COLORREF colour = 0;
  bool glow = false;
  COLORREF glow_colour = 0xFFFFFF;
  int glow_size = 4;
};

// What CreateElement needs; the defaults are the usual ones.
struct ElementOptions {
  int parent = 0;  // element number of the parent, 0 = top level
  int x = 0, y = 0;
  int width = 100, height = 60;
  Text text;
  int back_colour = -1;  // COLORREF, -1 = no fill
  int back_alpha = 0;
  bool focusable = false;
  bool visible = true;
  bool disabled = false;
  const StateImage* skin = nullptr;
  int kind = kKindPlain;
  int extra_word1 = 0, extra_word2 = 0;
};

// The element options of a control placed as `options` says: any control's options struct
// with a parent number and a rectangle (x, y, width, height).
template <class ControlOptions>
ElementOptions ElementAt(const ControlOptions& options) {
  ElementOptions element;
  element.parent = options.parent;
  element.x = options.x, element.y = options.y;
  element.width = options.width, element.height = options.height;
  return element;
}

// One picture fading in over the control's face.
struct AnimationEntry {
  int key = 1;
  bool finished = false;
  Buffer source;  // freed when the entry finishes or is removed
  int alpha = 25;
  int corner = 0;
  int offset_x = 0, offset_y = 0, width = 0, height = 0;
  SIZE host_size = {};  // the host's client size at the start
};

struct AnimationOptions {
  int corner = 0;
  int start_alpha = 25;
  int key = 1;
  int offset_x = 0, offset_y = 0;
  std::optional<int> width, height;  // the control's when absent
  UINT interval = 45;
};

// Numbered operations a control hands out as routines (MethodRoutine).
enum class ControlMethod { kRedraw = 1, kShow, kHide, kEnable, kDisable, kStopAnimations };

class Control : public UiElement {
 public:
  Control() = default;
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // --- creation and release ---
  // Registers the control on `host`; returns its element number (the existing one when
  // created already), 0 when `host` is not a skinned window or registration fails.
  int CreateElement(HWND host, const ElementOptions& options);
  // Sends the control WM_DESTROY: it fires its destroy routine and releases itself.
  void Destroy();

  // --- the element protocol ---
  // The preview routine may swallow a message (0); WM_DESTROY first resets the subclass;
  // then OnControlMessage.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) final;
  // The element protocol every control answers.
  LRESULT OnElementMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // --- geometry and visibility ---
  int Left(std::optional<int> value = std::nullopt) override;
  int Top(std::optional<int> value = std::nullopt) override;
  int Width(std::optional<int> value = std::nullopt) override;
  int Height(std::optional<int> value = std::nullopt) override;
  // Moves and sizes; absent values keep the current ones. present: update the screen
  // (default yes); repaint: redraw the buffer (default yes).
  void SetBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width = std::nullopt,
                 std::optional<int> height = std::nullopt, std::optional<bool> present = std::nullopt,
                 std::optional<bool> repaint = std::nullopt);
  void Move(std::optional<int> x, std::optional<int> y, std::optional<int> width = std::nullopt,
            std::optional<int> height = std::nullopt, bool present = true);
  int Visible(std::optional<int> value = std::nullopt) override;
  int SetVisible(bool visible, bool redraw = true);
  int Disabled(std::optional<int> value = std::nullopt) override;
  // 1 when the host's focused element is this control.
  int HasFocus() const;

  // --- appearance ---
  void SetFont(const FontSpec& font);
  const FontSpec& GetFont() const { return font_; }
  int SetBackground(std::optional<int> colour, std::optional<int> alpha = std::nullopt);
  int BackColour() const { return back_colour_; }
  int BackAlpha() const { return back_alpha_; }
  // Stores the caption; unless redraw is false, stops animations and repaints.
  void SetCaption(const Text& text, bool redraw = true);
  Text Caption() const { return GetText().value_or(Text()); }
  // The cursor shown over the control: 1 cross, 2 help, 3 I-beam, 4 no, 5 size all, 6 NE-SW,
  // 7 N-S, 8 NW-SE, 9 W-E, 10 up arrow, 11 wait, 12 hand, other values app-starting; or a
  // cursor file (GBK name). Returns 1 when a cursor is set.
  int SetCursorShape(int shape, const Text& file = Text());
  HCURSOR GetCursorHandle() const { return cursor_; }
  void Redraw() { Paint(kPaintAndPresent); }
  void SetUserWord(int value) { user_word_ = value; }
  int GetUserWord() const { return user_word_; }

  // --- painting ---
  // The control's buffer, new and transparent, sized like the control; nullptr when the
  // control is hidden (then, with `erase`, its area is presented without it).
  Buffer* AcquireBuffer(bool erase);
  // A buffer the size of the control, not tied to the table (a face to fade in).
  Buffer CreateFaceBuffer() const;
  // Shows the control's rectangle on screen as the host composes it now.
  void Present();
  void PresentArea(const RECT& area);

  // --- fade-in animations ---
  int StartAnimation(Buffer source, const AnimationOptions& options = {});
  int AnimationStep(std::size_t entry);
  // With a key: removes that animation; without: stops them all and presents.
  void StopAnimation(std::optional<int> key = std::nullopt);
  void OnAnimationTimer(HWND window, UINT message, UINT_PTR id, DWORD time) override;
  std::size_t AnimationCount() const { return animations_.size(); }
  UINT_PTR AnimationTimerId() const { return animation_timer_; }

  // --- thread-less timers that run OnTimer ---
  UINT_PTR StartTimer(UINT milliseconds);
  void StopTimer(UINT_PTR& id);

  // A routine running one of the control's numbered operations, built once and cached.
  Routine MethodRoutine(ControlMethod method);

 protected:
  // The subclass's reset on WM_DESTROY, before the control lets its entry go.
  virtual void OnDestroyed() {}
  // After every move or resize (a tooltip follows the control here).
  virtual void OnBoundsChanged() {}
  // A subclass's own handling in front of the element protocol.
  virtual LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return OnElementMessage(window, message, wparam, lparam);
  }
  ElementRecord* Entry() const;
  // The control's rectangle at (0, 0).
  RECT LocalBounds() const;
  // Repaints the face now; subclasses map reasons to looks.
  void PaintNow(int reason) { Paint(reason); }
  // Visible by itself and in the host table (no hidden ancestor).
  void OnMoveMessage(WPARAM how, LPARAM lparam);
  static const RECT* SharedRect(const RECT& rect);
  bool ShownInTable() const;
  bool HostShown() const;
  // EVENT_OBJECT_SHOW or EVENT_OBJECT_HIDE when the control's visibility changed from
  // `was_shown` while its window is on the screen.
  void AnnounceVisibility(bool was_shown);
  void FireEvent(EventKind kind, std::initializer_list<RoutineWord> args);

 private:
  void ReleaseControl();
  void ResetControl();
  void RestoreClassCursor();
  void ReleaseCursor();
  RECT ParentOrigin() const;
  void OnSetFocus(HWND window);
  void OnKillFocus();

  std::vector<AnimationEntry> animations_;
  std::vector<std::pair<ControlMethod, Routine>> method_routines_;
  UINT_PTR animation_timer_ = 0;
  int user_word_ = 0;
  FontSpec font_;
  int back_colour_ = -1;
  int back_alpha_ = 0;
  bool focusable_ = false;
  HCURSOR saved_class_cursor_ = nullptr;
  bool class_cursor_saved_ = false;
  HCURSOR cursor_ = nullptr;
  bool cursor_from_file_ = false;
};

// The family a control draws with for `family`: the family itself when it is installed,
// else "微软雅黑" when that is, else "宋体".
Text DrawableFamily(const Text& family);

// Text drawn the way every control draws it: the font, colour at alpha 254, the format, and
// the host's glow when the font asks for it.
void DrawControlText(Graphics& graphics, const Text& text, const FontSpec& font, const RectF& layout,
                     const StringFormat& format, std::optional<COLORREF> colour = std::nullopt,
                     std::optional<int> style = std::nullopt);

// Static text.
class Label : public Control {
 public:
  struct Options {
    int parent = 0;
    int x = 0, y = 0, width = 100, height = 30;
    Text text;
    int alignment = 0;  // 0 left, 1 centre, 2 right
    bool top_left = false;
    bool ellipsis = false;
    int back_colour = -1, back_alpha = 0;
  };
  int Create(HWND host, const Options& options);
  void Paint(int reason) override;
  ElementFacts Facts() const override { return {ElementRole::kStaticText}; }
  // Scrolls the text up by `pixels` (0: the text starts at the top) and repaints: a label
  // shows a window onto a text taller than itself (the message box's scrolling message).
  void ScrollText(int pixels);
  int TextScroll() const { return text_scroll_; }

 protected:
  void OnDestroyed() override;

 private:
  void FitEllipsisLayout(Graphics& graphics, StringFormat& format, RectF& layout) const;

  int alignment_ = 0;
  bool top_left_ = false;
  bool ellipsis_ = false;
  int text_scroll_ = 0;
};
