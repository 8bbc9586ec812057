/*
 * Draws a picture panel into its element buffer and runs a cross-fading slideshow over it. Paint
 * lays down the picture and then the optional colour fill, both clipped to the skin's inside when
 * there is a skin. It then draws the skin frame and finally DrawOver. The picture is a built-in
 * PictureSet drawing for the window's scale if there is one, else the stored stream. While a
 * slideshow runs, each paint keeps a copy of the buffer in snapshot_. BeginTransition starts a
 * slide timer at the chosen interval and a 100 ms fade timer; each fade tick draws the current
 * frame over a copy of snapshot_ and blends it into the buffer, and stopping or hiding copies
 * snapshot_ back.
 */
#include "ui/controls/picture_box.h"

#include <algorithm>

#include "draw/brush.h"
#include "draw/image.h"
#include "draw/path.h"
#include "draw/picture_set.h"
#include "ui/controls/button.h"
#include "ui/core/buffer_canvas.h"

namespace {

// Fade ticks come 100 ms apart; with 13 steps a fade blends on 12 ticks and the 13th stops the
// fade timer, about 1.3 s in all.
constexpr UINT kFadeInterval = 100;
constexpr int kFadeSteps = 13;

// A picture drawn for a larger display, placed by its size in units.
void DrawScaledPlaced(Graphics& graphics, Image& image, PictureBox::Placement placement, int w, int h,
                      float picture_scale) {
  float px = static_cast<float>(image.GetImageWidth()), py = static_cast<float>(image.GetImageHeight());
  float pw = static_cast<float>(UnitsOf(image.GetImageWidth(), picture_scale));
  float ph = static_cast<float>(UnitsOf(image.GetImageHeight(), picture_scale));
  RectF place{0, 0, pw, ph};
  switch (placement) {
    case PictureBox::Placement::kTopLeft: break;
    case PictureBox::Placement::kTopRight: place.x = w - pw; break;
    // The offsets go negative when the picture is larger than the box, so it overhangs both sides
    // equally; as floats, w 201 and pw 100 give x 50.5.
    case PictureBox::Placement::kCentred: place = {(w - pw) / 2.0f, (h - ph) / 2.0f, pw, ph}; break;
    case PictureBox::Placement::kStretched: place = {0, 0, static_cast<float>(w), static_cast<float>(h)}; break;
    case PictureBox::Placement::kTiled: {
      TextureBrush tiles;  // tiles of the picture's size in units
      // Scaling the texture by 1 / picture_scale makes each tile cover the picture's size in
      // units, e.g. a 64-pixel picture drawn for 2x repeats every 32 units; if either call fails
      // nothing is drawn.
      if (tiles.CreateTexture(image) && tiles.ScaleTextureTransform(1.0f / picture_scale, 1.0f / picture_scale))
        graphics.FillRectangleI(tiles, 0, 0, w, h);
      return;
    }
  }
  // The source rectangle is the whole picture in pixels while the destination is in units, which
  // is how the scale is taken out.
  DrawPictureRect(graphics, image, place, RectF{0, 0, px, py}, picture_scale);
}

void DrawPlaced(Graphics& graphics, Image& image, PictureBox::Placement placement, int w, int h,
                float picture_scale = 1.0f) {
  if (picture_scale != 1.0f) {
    DrawScaledPlaced(graphics, image, placement, w, h, picture_scale);
    return;
  }
  int pw = image.GetImageWidth(), ph = image.GetImageHeight();
  switch (placement) {
    case PictureBox::Placement::kTopLeft:
      graphics.DrawImageRectI(image, 0, 0, pw, ph);
      break;
    case PictureBox::Placement::kTopRight:
      graphics.DrawImageRectI(image, w - pw, 0, pw, ph);
      break;
    case PictureBox::Placement::kCentred:
      graphics.DrawImageRect(image, (w - pw) / 2.0f, (h - ph) / 2.0f, static_cast<float>(pw), static_cast<float>(ph));
      break;
    case PictureBox::Placement::kStretched:
      graphics.DrawImageRectI(image, 0, 0, w, h);
      break;
    case PictureBox::Placement::kTiled: {
      TextureBrush tiles;
      if (tiles.CreateTexture(image)) graphics.FillRectangleI(tiles, 0, 0, w, h);
      break;
    }
  }
}

// Clips to the skin's inner area: a rectangle, or rounded with the skin's corner size.
void ClipInside(Graphics& graphics, const StateImage& skin, int w, int h) {
  int border = skin.GetBorderWidth(), corner = skin.GetCornerSize();
  // Without rounded corners the clip is the rectangle inset by the border on every side, e.g. w
  // 200 and border 3 give x 3 and width 194; if the rounded path cannot be built no clip is set.
  if (corner < 1) {
    graphics.SetClipRectI(border, border, w - 2 * border, h - 2 * border);
    return;
  }
  GraphicsPath inner;
  if (inner.CreatePath() && AddRoundRectPath(inner, border, border, w - 2 * border, h - 2 * border, corner))
    graphics.SetClipPath(inner);
}

}  // namespace

int PictureBox::CreatePictureBox(HWND host, const Options& options) {
  // A second call on a created panel returns its element number and changes nothing; 0 means the
  // host has no element list or the element could not be made.
  if (IsCreated()) return GetIndex();
  if (!ElementsOf(host)) return 0;
  picture_ = options.picture;
  pictures_ = options.pictures;
  // The tiled placement divides by this scale, so 0 or below falls back to 1.
  picture_scale_ = options.picture_scale > 0.0f ? options.picture_scale : 1.0f;
  placement_ = options.placement;
  ElementOptions element = ElementAt(options);
  element.back_colour = options.back_colour;
  element.back_alpha = options.back_alpha;
  element.skin = options.skin;
  int index = CreateElement(host, element);
  if (!index) {
    OnDestroyed();
    return 0;
  }
  Paint(kPaintAndPresent);
  return index;
}

void PictureBox::OnDestroyed() {
  StopTransitionTimers();
  snapshot_ = Buffer();
  picture_.clear();
  pictures_ = nullptr;
  picture_scale_ = 1.0f;
  placement_ = Placement::kTopLeft;
  frames_.clear();
  frame_index_ = fade_alpha_ = fade_step_ = 0;
  interval_ = 3000;
  stretch_frames_ = running_ = false;
}

LRESULT PictureBox::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = OnElementMessage(window, message, wparam, lparam);
  // Only a running slideshow reacts: showing restarts the transition from a fresh snapshot, hiding
  // stops the timers and restores the snapshot.
  if (message == WM_SHOWWINDOW && running_) {
    if (GetVisibleFlag()) BeginTransition();
    else SuspendSlideshow(false);  // still running: it goes on when shown
  }
  return result;
}

RECT PictureBox::InnerArea() const {
  RECT bounds = LocalBounds();
  if (!Skin().IsLoaded()) return bounds;
  int border = Skin().GetBorderWidth();
  return RECT{border, border, bounds.right - border, bounds.bottom - border};
}

void PictureBox::Paint(int reason) {
  if (painting_) return;
  Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly);
  if (!buffer) return;
  painting_ = true;
  {
    BufferCanvas canvas(*buffer);
    if (canvas.ready()) {
      Graphics& graphics = canvas.graphics();
      int w = buffer->UnitWidth(), h = buffer->UnitHeight();
      StateImage skin = Skin();
      bool framed = skin.IsLoaded();
      if (framed) {
        skin.SetBounds(0, 0, w - 1, h - 1);
        ClipInside(graphics, skin, w, h);
      }
      // A built-in picture set takes precedence over the stored stream; a returned scale of 0
      // means no drawing could be loaded, and then no picture is drawn.
      if (pictures_) {
        Bitmap built_in;
        float picture_scale = LoadPictureFor(*pictures_, ScaleOf(GetHostWindow()), built_in);
        if (picture_scale > 0.0f) DrawPlaced(graphics, built_in, placement_, w, h, picture_scale);
      } else if (Image image; !picture_.empty() && image.LoadImageFromStream(picture_)) {
        DrawPlaced(graphics, image, placement_, w, h, picture_scale_);
      }
      // The colour fill comes after the picture, so a translucent colour tints it; a negative
      // colour or an alpha whose low byte is 0 draws nothing.
      if (BackColour() >= 0 && (BackAlpha() & 0xFF) >= 1) {
        SolidBrush back;
        if (back.CreateSolidFill(ColorToArgb(BackColour(), BackAlpha()))) graphics.FillRectangleI(back, 0, 0, w, h);
      }
      if (framed) {
        graphics.ResetClip();
        skin.DrawNormal(graphics);
      }
      DrawOver(graphics, w, h);
    }
  }
  // While a slideshow runs, the freshly painted panel becomes the base that later fade steps draw
  // their frame over.
  if (running_) snapshot_ = buffer->Copy();
  painting_ = false;
  if (reason != kPaintBufferOnly) Present();
}

void PictureBox::SetPicture(const ByteSet& picture, std::optional<Placement> placement, bool redraw) {
  picture_ = picture;
  pictures_ = nullptr;  // the caller's picture replaces a built-in one
  picture_scale_ = 1.0f;
  if (placement) placement_ = *placement;
  Paint(redraw ? kPaintAndPresent : kPaintBufferOnly);
}

int PictureBox::AddFrame(const ByteSet& picture) {
  frames_.push_back(picture);
  return static_cast<int>(frames_.size());
}

void PictureBox::ClearFrames() {
  StopSlideshow();
  frames_.clear();
  frame_index_ = fade_step_ = fade_alpha_ = 0;
}

int PictureBox::StartSlideshow(int interval, bool stretch_frames) {
  if (!IsCreated() || frames_.empty()) return 0;  // an empty slideshow does nothing
  interval_ = std::max(interval, 1000);
  stretch_frames_ = stretch_frames;
  running_ = true;
  BeginTransition();
  return 1;
}

void PictureBox::StopTransitionTimers() {
  StopTimer(slide_timer_);
  StopTimer(fade_timer_);
}

void PictureBox::BeginTransition() {
  // A transition already under way is stopped and freed first.
  StopTransitionTimers();
  snapshot_ = Buffer();
  fade_step_ = fade_alpha_ = 0;
  if (frames_.empty()) return;
  // frame_index_ is 1-based, so the 0 left by creation or ClearFrames becomes 1.
  frame_index_ = std::clamp(frame_index_, 1, static_cast<int>(frames_.size()));
  if (const ElementRecord* entry = Entry(); entry && entry->buffer) snapshot_ = entry->buffer.Copy();
  // Both timers start together, so the current frame begins fading in at once rather than after
  // the first interval.
  slide_timer_ = StartTimer(static_cast<UINT>(interval_));
  fade_timer_ = StartTimer(kFadeInterval);
}

void PictureBox::SuspendSlideshow(bool clear_running) {
  if (clear_running) running_ = false;
  StopTransitionTimers();
  ElementRecord* entry = Entry();
  if (snapshot_ && entry && entry->buffer)
    BitBlt(entry->buffer.dc(), 0, 0, snapshot_.width(), snapshot_.height(), snapshot_.dc(), 0, 0, SRCCOPY);
  snapshot_ = Buffer();
  if (IsCreated()) Present();
}

void PictureBox::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id == 0) return;
  if (id == fade_timer_) {
    // Worked: alpha rises 21, 42, … 231 and reaches 252 on the 12th step, which is raised to 255
    // so the frame ends fully opaque.
    if (++fade_step_ < kFadeSteps) {
      fade_alpha_ = std::min(fade_alpha_ + 21, 255);
      if (fade_alpha_ == 252) fade_alpha_ = 255;
      DrawTransition();
    } else {
      StopTimer(fade_timer_);
      fade_step_ = fade_alpha_ = 0;
    }
  } else if (id == slide_timer_) {
    if (frames_.empty()) return;
    // Wraps to the first frame after the last, e.g. with 3 frames index 3 goes to 1; the slide
    // timer keeps running and the fade restarts from 0 for the new frame.
    frame_index_ = frame_index_ >= static_cast<int>(frames_.size()) ? 1 : frame_index_ + 1;
    StopTimer(fade_timer_);
    fade_step_ = fade_alpha_ = 0;
    fade_timer_ = StartTimer(kFadeInterval);
  }
}

void PictureBox::DrawTransition() {
  ElementRecord* entry = Entry();
  if (!GetVisibleFlag() || !entry || !entry->buffer || !snapshot_) return;
  if (frame_index_ < 1 || frame_index_ > static_cast<int>(frames_.size())) return;
  // Each step starts from a fresh copy of the snapshot, so the frame lands over the panel's own
  // layers rather than over an earlier step's result.
  Buffer frame = snapshot_.Copy();
  {
    BufferCanvas canvas(frame);
    Image image;
    if (canvas.ready() && image.LoadImageFromStream(frames_[frame_index_ - 1])) {
      Graphics& graphics = canvas.graphics();
      RECT inner = InnerArea();
      if (Skin().IsLoaded()) ClipInside(graphics, Skin(), frame.UnitWidth(), frame.UnitHeight());
      if (stretch_frames_)
        graphics.DrawImageRectI(image, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
      else
        graphics.DrawImageRectI(image, inner.left, inner.top, image.GetImageWidth(), image.GetImageHeight());
    }
  }
  // The composed copy is blended into the element buffer at fade_alpha_ over whatever the buffer
  // shows now.
  BlendPixels(entry->buffer.dc(), 0, 0, frame.width(), frame.height(), frame.dc(), 0, 0, fade_alpha_);
  Present();
}
