#pragma once
// The drawn check box: plain (animated through the check-mark atlas), static plain,
// picture and switch looks.
#include <windows.h>

#include <optional>

#include "draw/graphics.h"
#include "draw/state_image.h"
#include "draw/text.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/controls/tooltip.h"

// The frames of the plain look's mark animation, one every 50 ms:
//   checking   shows small mark (60 %), mark, large mark, mark, and ends on the mark;
//   unchecking shows large mark, mark, small mark (50 %), nothing.
// Frames are atlas pieces: 0 none, 1 large mark, 3 mark, 4 small mark.
class MarkAnimation {
 public:
  enum class Direction { kNone, kChecking, kUnchecking };

  // Starts the sequence for the new state (over any running one); returns the first frame.
  int Start(bool checked);
  // Advances one frame; returns false when the sequence has ended (the timer must stop).
  bool Step();
  void Stop() { direction_ = Direction::kNone; }

  bool Running() const { return direction_ != Direction::kNone; }
  Direction GetDirection() const { return direction_; }
  int Frame() const { return frame_; }
  // Percentage of its own size at which the current frame's piece is drawn.
  int FrameScale() const;

 private:
  Direction direction_ = Direction::kNone;
  Direction last_direction_ = Direction::kNone;
  int frame_ = 0;
};

class CheckBox : public Control {
 public:
  enum class Look { kPlain, kStaticPlain, kPicture, kSwitch };

  struct Options {
    int parent = 0;
    int x = 0, y = 0;
    std::optional<int> width, height;  // 80 x 25; a switch 65 x 26
    Text text;
    bool checked = false;
    bool animated = true;  // plain look
    Text tip;              // picture look with four pictures; "" = no tooltip
    ByteSet normal, hot, pressed, disabled;  // picture look, four pictures (missing: normal)
    ByteSet picture;                         // picture look, picture with text
    COLORREF tint = 0xFFFFFF;
    bool checked_pressed = false;  // a checked picture box shows pressed instead of hot
    const StateImage* skin = nullptr;
    Text on_text = "开启", off_text = "关闭";  // switch
    COLORREF on_colour = RGB(0, 204, 0), off_colour = 0x0000FF, knob_colour = 0xFFFFFF;
    ByteSet on_picture, off_picture;  // replace the drawn switch
  };

  int CreateCheckBox(HWND host, const Options& options);
  int CreateWithPictures(HWND host, const Options& options);
  int CreateWithPicture(HWND host, const Options& options);
  int CreateSwitch(HWND host, const Options& options);
  const Tooltip& GetTooltip() const { return tooltip_; }

  // Without a value: 0 or 1. With one: stores 0 or 1 and shows it (animated plain look:
  // the mark sequence runs again).
  int Checked(std::optional<int> value = std::nullopt);
  ElementFacts Facts() const override {
    ElementFacts facts{ElementRole::kCheckButton};
    facts.checked = GetValue() != 0;
    return facts;
  }
  // Runs with (element number, value) after every change of the value, by the mouse or by
  // Checked: callers follow the box through it, never through the press.
  void SetOnChange(Routine routine) { on_change_ = std::move(routine); }
  // Switches to the static plain look with custom pictures: normal, hot, pressed, disabled
  // of the unchecked and the checked set (missing ones are their set's normal one).
  void SetMarkPictures(const ByteSet (&unchecked)[4], const ByteSet (&checked)[4], bool redraw = true);
  int ShowFocus(std::optional<int> value = std::nullopt);
  Look GetLook() const { return look_; }

  void Paint(int reason) override;
  void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time) override;
  const MarkAnimation& Marks() const { return marks_; }
  UINT_PTR MarkTimerId() const { return mark_timer_; }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;
  void OnBoundsChanged() override;

 private:
  int CreateWith(HWND host, Look look, const Options& options, int width, int height);
  void Toggle();
  void ShowValue(int reason_when_static);
  void StartMarks();
  void LayoutSwitch();
  void DrawPlain(Graphics& graphics, int w, int h, bool hot);
  void DrawStaticBox(Graphics& graphics, int w, int h, bool hot, bool pressed);
  void DrawCaption(Graphics& graphics, int x, int w, int h);
  void DrawSwitch(Graphics& graphics, int w, int h);
  ButtonFace PictureFace(bool hot, bool pressed) const;

  Look look_ = Look::kPlain;
  bool animated_ = true;
  bool show_focus_ = false;
  bool custom_marks_ = false;
  ByteSet unchecked_pictures_[4], checked_pictures_[4];
  ButtonStyle picture_style_ = ButtonStyle::kFourState;
  ByteSet picture_;
  ByteSet state_pictures_[4];
  COLORREF tint_ = 0xFFFFFF;
  bool checked_pressed_ = false;
  Text on_text_, off_text_;
  COLORREF on_colour_ = 0, off_colour_ = 0, knob_colour_ = 0;
  ByteSet on_picture_, off_picture_;
  RECT track_ = {}, knob_ = {};
  Tooltip tooltip_;
  Text tip_;
  MarkAnimation marks_;
  UINT_PTR mark_timer_ = 0;
  bool hot_ = false;
  bool pressed_ = false;  // the left button went down on the box and is still held
  Routine on_change_;
};
