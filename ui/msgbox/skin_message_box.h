#pragma once
// The toolkit's own modal message box: a skinned window with an icon, the message, one of
// six button layouts on a gradient bar, an optional check box and an optional countdown
// that closes the box by itself. ShowMessageBox returns when the box has closed, with the
// code of the button that closed it.
//
// Boxes live in a MessageBoxPool that grows by one whenever every box in it is open (a box
// opened from a routine of another box). The pool holds each box at a fixed address, so
// opening a box never moves one that is open. The message box stands on the window and
// control layers and is used by the installer; nothing below includes it.
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "draw/state_image.h"
#include "draw/text.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/shape_panel.h"
#include "ui/window/skin_window.h"

// Return codes, the system message box's.
enum MessageBoxResult : int {
  kBoxClosed = -1,  // closed without a button (close button, countdown, any other close), or already open
  kBoxOk = 0,
  kBoxCancel = 1,
  kBoxAbort = 2,
  kBoxRetry = 3,
  kBoxIgnore = 4,
  kBoxYes = 5,
  kBoxNo = 6,
};

// Everything a box is asked for besides its parent and message, with the defaults.
struct MessageBoxOptions {
  int style = 0;  // the system message box's style word: buttons (low bits) and icon (16..64)
  Text title;
  bool show_check = false;
  Text check_text;
  bool checked = false;
  // Receives the check box's state when the box closes; nothing is written without one.
  int* check_state = nullptr;
  int alpha = 230;
  std::vector<Text> button_texts;  // used when they are exactly as many as the layout's buttons
  int countdown = 0;               // seconds; 0 = none
};

// The message as the box's label draws it. Line breaks become a single LF: GDI+ breaks
// lines at LF everywhere, while Wine's draws the CR of a CR LF pair as a glyph. Wine's GDI+
// also drops an empty line and the blanks that start a line, so an empty line holds an
// ideographic space and every two leading blanks become one (the same width in CJK fonts).
Text MessageDisplayText(const Text& text);

// The size a text takes in the given font: one line (width only) or wrapped in `wrap_width`.
struct TextExtent {
  int width = 0;
  int height = 0;
};
// The width GDI+ measures for `text` on one line, rounded down, plus 1. At a `scale` above 1
// the text is measured as the box draws it, in device pixels with the glyphs fitted to that
// grid (not `scale` times as wide as at 1), and the sizes come back in units.
int MeasureTextWidth(const Text& text, const FontSpec& font, float scale = 1.0f);
// The width and height, each truncated, of `text` laid out `wrap_width` pixels wide.
TextExtent MeasureTextBlock(const Text& text, const FontSpec& font, int wrap_width, float scale = 1.0f);
// The message as the box's label shows it `width` units wide at `scale`: broken into lines
// by the rules of Chinese typesetting (ui/msgbox/line_breaks.h), every line measured at the
// scale it is drawn at, so the label never breaks a line again and its height is known.
Text WrapMessage(const Text& message, const FontSpec& font, int width, float scale);
// The desktop work area (SPI_GETWORKAREA), or the area set with SetWorkAreaOverride.
RECT WorkArea();
// Makes WorkArea answer `area` (nullptr: the desktop's again), so a box can be laid out for
// a screen of another size.
void SetWorkAreaOverride(const RECT* area);

// The buttons of a style word, left to right: 3 "取消" "是" "否", 2 "放弃" "重试" "忽略",
// 5 "重试" "取消", 4 "是" "否", 1 "确定" "取消", otherwise "确定".
std::vector<Text> ButtonCaptions(int style);
// The return code of button `number` (1..3) of a style word's layout.
int ButtonResult(int style, int number);
// The icon cell (1 question, 2 information, 3 exclamation; 0 none) and the MessageBeep
// sound of a style word.
struct BoxIcon {
  int cell = 0;
  UINT sound = MB_ICONASTERISK;
};
BoxIcon IconOf(int style);

// The box's size and place for a message, inside `work_area`, centred on `reference`.
struct BoxGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  int check_width = 0;
  bool text_fits = true;  // the whole message fits in the label
};
// What a box measures: the message and the check box's caption, each in the font that
// will draw it.
struct BoxTexts {
  Text message;
  FontSpec message_font;
  Text check_text;
  FontSpec check_font;
  float scale = 1.0f;  // the scale the box opens at: the message is measured as drawn there
};
BoxGeometry LayOutBox(const BoxTexts& texts, const RECT& reference, const RECT& work_area);

// The box's message: a label that hands the mouse wheel to the box, which scrolls a text
// taller than the label.
class MessageLabel : public Label {
 public:
  void SetOnWheel(std::function<void(int delta)> on_wheel) { on_wheel_ = std::move(on_wheel); }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  std::function<void(int delta)> on_wheel_;
};

class SkinMessageBox {
 public:
  SkinMessageBox() = default;
  SkinMessageBox(const SkinMessageBox&) = delete;
  SkinMessageBox& operator=(const SkinMessageBox&) = delete;

  // Opens the box and returns when it has closed; kBoxClosed at once when it is open.
  int Show(HWND parent, const Text& message, const MessageBoxOptions& options);
  int IsBusy() const { return box_window_ != nullptr; }
  HWND Handle() const { return box_window_; }
  // The countdown's tick (once a second while a countdown runs).
  void OnCountdownTick();
  // A message taller than the box scrolls: how far it is scrolled (pixels from its top),
  // how far it can scroll (0 when it fits), and the label and the scroll bar showing it.
  int MessageScroll() const { return message_label_.TextScroll(); }
  int MessageScrollMax() const { return scroll_max_; }
  const Label& MessageLabelControl() const { return message_label_; }
  ScrollBar& MessageScrollBar() { return message_scroll_; }

 private:
  void Build(HWND window);
  void BuildBar(int width, int height);
  void BuildCloseButton(int width);
  void BuildIcon(int height);
  void BuildMessage(int width, int height);
  void BuildMessageScrollBar(int x, int y, int height);
  // Scrolls the message to `pixels` (clamped), bar and label together.
  void ScrollMessageTo(int pixels);
  // The keys that scroll a message taller than the box; true when the key was one of them.
  bool OnScrollKey(WPARAM key);
  void BuildButtons();
  void BuildCheckBox();
  void SetUpKeys();
  void StartCountdown(HWND window);
  void OnButton(int number);
  void CloseBox();
  void OnDestroyed();
  void StopCountdown();
  Text CountdownTitle(int remaining) const;

  HWND box_window_ = nullptr;
  int countdown_ = 0;
  int elapsed_ = 0;
  bool countdown_running_ = false;
  std::vector<Text> button_texts_;
  SkinWindow window_;
  MessageLabel message_label_;
  ScrollBar message_scroll_;
  int scroll_max_ = 0;    // how far the message scrolls; 0 when it fits
  int scroll_line_ = 20;  // one line of the message, in pixels
  PictureBox icon_picture_;
  Button buttons_[3];
  CheckBox check_box_;
  ShapePanel bar_;
  Button close_button_;
  StateImage button_skin_;
  Text message_, title_;
  int style_ = 0;
  int result_ = kBoxClosed;
  int check_state_ = 0;
  bool show_check_ = false;
  Text check_text_;
  int check_width_ = 0;
  bool checked_ = false;
  bool text_fits_ = true;
};

// The boxes ShowMessageBox opens. It starts with one box; the newest pool is the one
// ShowMessageBox uses while it exists.
class MessageBoxPool {
 public:
  MessageBoxPool();
  ~MessageBoxPool();
  MessageBoxPool(const MessageBoxPool&) = delete;
  MessageBoxPool& operator=(const MessageBoxPool&) = delete;

  // The 1-based number of the first free box, 0 when every box is open.
  int FindFree() const;
  // A free box: the first one, or a new one appended when all are open.
  SkinMessageBox& TakeFree();
  int Count() const { return static_cast<int>(boxes_.size()); }
  SkinMessageBox& At(int number) { return *boxes_[number - 1]; }
  // The open box whose window this is; nullptr when none.
  SkinMessageBox* OfWindow(HWND window);

  static MessageBoxPool* Current();

 private:
  std::deque<std::unique_ptr<SkinMessageBox>> boxes_;
  MessageBoxPool* previous_ = nullptr;
};

// Shows a box from the current pool (kBoxClosed when there is no pool).
int ShowMessageBox(HWND parent, const Text& message, const MessageBoxOptions& options = {});
