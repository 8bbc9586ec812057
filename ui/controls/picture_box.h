#pragma once
// The drawn picture panel: one picture in one of five placements over an optional
// translucent background inside an optional skin frame, and a slideshow that cross-fades
// through a list of pictures. Panels also carry other controls as their children.
#include <windows.h>

#include <optional>
#include <vector>

#include "draw/state_image.h"
#include "draw/text.h"
#include "ui/controls/control.h"

class PictureSet;

class PictureBox : public Control {
 public:
  enum class Placement { kTopLeft = 0, kTopRight = 1, kCentred = 2, kStretched = 3, kTiled = 4 };

  struct Options {
    int parent = 0;
    int x = 0, y = 0, width = 200, height = 160;
    ByteSet picture;
    // A built-in picture's drawings for several scales: the one for the window's scale is
    // shown instead of `picture` (which should be its 96-DPI drawing). Static storage.
    const PictureSet* pictures = nullptr;
    float picture_scale = 1.0f;  // the display scale `picture` was drawn for
    Placement placement = Placement::kTopLeft;
    int back_colour = -1, back_alpha = 0;
    const StateImage* skin = nullptr;
  };

  int CreatePictureBox(HWND host, const Options& options);
  void Paint(int reason) override;
  void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time) override;

  void SetPicture(const ByteSet& picture, std::optional<Placement> placement = std::nullopt, bool redraw = false);
  const ByteSet& GetPicture() const { return picture_; }
  // A picture is a graphic; a box without one is a plain panel a reader skips.
  ElementFacts Facts() const override { return {picture_.empty() ? ElementRole::kNone : ElementRole::kGraphic}; }
  int AddFrame(const ByteSet& picture);
  void ClearFrames();
  // 0 when the panel is not created or has no frames; intervals below 1000 ms become 1000.
  int StartSlideshow(int interval = 3000, bool stretch_frames = false);
  void StopSlideshow() { SuspendSlideshow(true); }
  int IsSlideshowRunning() const { return running_ ? 1 : 0; }
  int FrameIndex() const { return frame_index_; }
  int FadeAlpha() const { return fade_alpha_; }
  UINT_PTR SlideTimerId() const { return slide_timer_; }
  UINT_PTR FadeTimerId() const { return fade_timer_; }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;
  // Drawn over the panel's layers (background, picture, skin frame) at every paint; a
  // panel that decorates itself (the shape panel) draws here.
  virtual void DrawOver(Graphics&, int /*width*/, int /*height*/) {}

 private:
  void BeginTransition();
  void SuspendSlideshow(bool clear_running);
  void StopTransitionTimers();
  void DrawTransition();
  RECT InnerArea() const;

  ByteSet picture_;
  const PictureSet* pictures_ = nullptr;
  float picture_scale_ = 1.0f;
  Placement placement_ = Placement::kTopLeft;
  std::vector<ByteSet> frames_;
  int frame_index_ = 0;
  int interval_ = 3000;
  int fade_alpha_ = 0, fade_step_ = 0;
  bool stretch_frames_ = false;
  bool running_ = false;
  bool painting_ = false;
  UINT_PTR slide_timer_ = 0, fade_timer_ = 0;
  Buffer snapshot_;  // the panel as it was when the fade began
};
