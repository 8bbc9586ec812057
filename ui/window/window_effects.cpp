// Show and close effects: the frame geometry of each effect, the ten-frame loop, the flip
// and the glow line. Every buffer is owned by one object and goes on every path; the
// window always reaches the effect's end state, also when a frame fails.
#include "ui/window/window_effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/image.h"
#include "ui/core/buffer.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/window_registry.h"
#include "ui/window/embedded_assets.h"
#include "ui/window/skin_window.h"

namespace {

// Computed values become whole numbers by truncation towards zero at every assignment.
int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

struct Geometry {
  int left, top, width, height;
};

Geometry GeometryOf(const RECT& rect) {
  return Geometry{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// ---------------------------------------------------------------------------------------
// Frame geometry

// The rectangle of a show effect before its first frame.
EffectFrame ShowStart(int effect, const Geometry& g) {
  int w0 = Trunc(0.3 * g.width), h0 = Trunc(0.3 * g.height);
  switch (effect) {
    case 1:
    case 3:
      return {Trunc(g.left + (g.width - w0) / 2.0), Trunc(g.top + (g.height - h0) / 2.0), w0, h0};
    case 4: return {g.left, g.top, 0, g.height};
    case 5: return {g.left + g.width, g.top, 0, g.height};
    case 6: return {g.left, g.top + g.height, g.width, 0};
    case 7: return {g.left, g.top, g.width, 0};
    case 8: return {g.left, Trunc(g.top + g.height / 2.0), g.width, 0};
    case 9: return {Trunc(g.left + g.width / 2.0), g.top, 0, g.height};
    default: return {g.left, g.top, g.width, g.height};  // 2: only the alpha changes
  }
}

void ShowStep(int effect, int k, const Geometry& g, EffectFrame& f) {
  int w0 = Trunc(0.3 * g.width), h0 = Trunc(0.3 * g.height);
  double tenth_w = g.width / 10.0, tenth_h = g.height / 10.0;
  switch (effect) {
    case 1: {
      int dw = Trunc((g.width - w0) / 10.0), dh = Trunc((g.height - h0) / 10.0);
      f.x = Trunc(f.x - dw / 2.0), f.y = Trunc(f.y - dh / 2.0), f.width += dw, f.height += dh;
      break;
    }
    case 3: {
      int sw = Trunc((g.width - w0) / 6.0), sh = Trunc((g.height - h0) / 6.0);
      if (k <= 6) {
        f.x = Trunc(f.x - sw / 2.0), f.y = Trunc(f.y - sh / 2.0), f.width += sw, f.height += sh;
        if (k == 6) f.width = g.width - 1, f.height = g.height - 1;
      } else {
        f.x += 3, f.y += 3, f.width -= 6, f.height -= 6;
      }
      break;
    }
    case 4: f.width = Trunc(f.width + tenth_w); break;
    case 5: f.x = Trunc(f.x - tenth_w), f.width = Trunc(f.width + tenth_w); break;
    case 6: f.y = Trunc(f.y - tenth_h), f.height = Trunc(f.height + tenth_h); break;
    case 7: f.height = Trunc(f.height + tenth_h); break;
    case 8: f.y = Trunc(f.y - tenth_h / 2), f.height = Trunc(f.height + tenth_h); break;
    case 9: f.x = Trunc(f.x - tenth_w / 2), f.width = Trunc(f.width + tenth_w); break;
  }
}

void CloseStep(int effect, int k, const Geometry& g, EffectFrame& f) {
  int dx = Trunc(g.width / 10.0), dy = Trunc(g.height / 10.0);
  switch (effect) {
    case 1: f.x = Trunc(f.x + dx / 2.0), f.y = Trunc(f.y + dy / 2.0), f.width -= dx, f.height -= dy; break;
    case 2: {
      int d = Trunc(0.02 * g.width), e = Trunc(0.02 * g.height);
      if (k <= 5) f.x = Trunc(f.x + d / 2.0), f.y = Trunc(f.y + e / 2.0), f.width -= d, f.height -= e;
      else f.x = Trunc(f.x - d / 2.0), f.y = Trunc(f.y - e / 2.0), f.width += d, f.height += e;
      break;
    }
    case 4:
    case 11: f.y = Trunc(f.y + dy / 2.0), f.height -= dy; break;
    case 5: f.height -= dy; break;
    case 6: f.y += dy, f.height -= dy; break;
    case 7: f.width -= dx; break;
    case 8: f.x += dx, f.width -= dx; break;
    case 9: f.x = Trunc(f.x + dx / 2.0), f.width -= dx; break;
  }
}

int CloseAlpha(int effect, int k) {
  if (effect == 3 && k == kEffectFrames) return 0;
  if (effect == kGlowLineEffect && k >= 8) return 255;
  return 255 - 25 * k;
}

// ---------------------------------------------------------------------------------------
// Drawing

// The effect in progress on each window; a second effect on the same window is refused.
std::vector<HWND>& PlayingWindows() {
  static auto* windows = new std::vector<HWND>;  // never destroyed, like the registry
  return *windows;
}

// Marks a window as playing for one scope.
class PlayingMark {
 public:
  explicit PlayingMark(HWND window) : window_(window) {
    taken_ = !IsPlayingEffect(window);
    if (taken_) PlayingWindows().push_back(window);
  }
  ~PlayingMark() {
    if (!taken_) return;
    auto& windows = PlayingWindows();
    windows.erase(std::find(windows.begin(), windows.end(), window_));
  }
  PlayingMark(const PlayingMark&) = delete;
  PlayingMark& operator=(const PlayingMark&) = delete;
  bool taken() const { return taken_; }

 private:
  HWND window_;
  bool taken_;
};

EffectFrameObserver& Observer() {
  static auto* observer = new EffectFrameObserver;
  return *observer;
}

// Puts `source` on the screen as the whole window at the frame's rectangle. A frame
// without area shows nothing: the system refuses a layered window of size 0.
bool PresentFrame(HWND window, HDC source, const EffectFrame& frame) {
  bool empty = frame.width <= 0 || frame.height <= 0;
  return UpdateLayered(window, source, empty ? 0 : frame.alpha, frame.x, frame.y, std::max(frame.width, 1),
                       std::max(frame.height, 1));
}

// Presents one frame and shows it to the observer; false when the frame failed.
bool PlayFrame(HWND window, HDC source, const EffectFrame& frame) {
  if (!IsWindow(window)) return false;
  bool presented = PresentFrame(window, source, frame);
  const EffectFrameObserver& observer = Observer();
  if (observer && !EffectFrameObserver(observer)(window, frame)) return false;
  return presented || frame.width <= 0 || frame.height <= 0;
}

void AddLayeredStyle(HWND window) {
  LONG_PTR extended = GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (!(extended & WS_EX_LAYERED)) SetWindowLongPtrA(window, GWL_EXSTYLE, extended | WS_EX_LAYERED);
}

void RemoveLayeredStyle(HWND window) {
  LONG_PTR extended = GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (extended & WS_EX_LAYERED) SetWindowLongPtrA(window, GWL_EXSTYLE, extended & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
}

bool IsLayeredSkin(HWND window) { return ReadProperty(window, window_property::kLayered) == 1; }
bool IsSkinned(HWND window) { return ReadProperty(window, window_property::kIsSkinned) == 1; }

// Scales `source` (its whole area) into `target` at (0, 0, width, height).
void StretchInto(Buffer& target, const Buffer& source, int width, int height, bool blend) {
  if (width <= 0 || height <= 0) return;
  if (blend) {
    target.Fill(RECT{0, 0, width, height}, 0);
    BLENDFUNCTION function = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(target.dc(), 0, 0, width, height, source.dc(), 0, 0, source.width(), source.height(), function);
    return;
  }
  SetStretchBltMode(target.dc(), COLORONCOLOR);
  StretchBlt(target.dc(), 0, 0, width, height, source.dc(), 0, 0, source.width(), source.height(), SRCCOPY);
}

BOOL CALLBACK RepaintChild(HWND child, LPARAM) {
  if (IsWindowVisible(child)) {
    SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
    InvalidateRect(child, nullptr, TRUE);
  }
  return TRUE;
}

// The end of a show effect: the final image at the window's own rectangle, fully opaque.
// A window that was not layered becomes plain again and gets the image by BitBlt.
void FinishShow(HWND window, const Buffer& image, const Geometry& g, bool layered) {
  if (!IsWindow(window)) return;
  if (layered) {
    PresentFrame(window, image.dc(), EffectFrame{g.left, g.top, g.width, g.height, 255});
    return;
  }
  // Back to the window's own size first: the frames sized it through the layered update.
  SetWindowPos(window, nullptr, g.left, g.top, g.width, g.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  RemoveLayeredStyle(window);
  if (HDC dc = GetDC(window)) {
    BitBlt(dc, 0, 0, image.width(), image.height(), image.dc(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
  }
  EnumChildWindows(window, RepaintChild, 0);  // visits every descendant
}

// The source image of a close effect: the composite of a skinned window, else what the
// window shows on the screen (a layered window loses its style first).
Buffer CloseSource(HWND window) {
  if (IsSkinned(window)) return ComposeWindow(window);
  RemoveLayeredStyle(window);
  RECT client = {};
  GetClientRect(window, &client);
  Buffer image(client.right, client.bottom);
  HDC dc = GetDC(window);
  if (image && dc) BitBlt(image.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  if (dc) ReleaseDC(window, dc);
  return image;
}

// The glow line as drawn for a display of `scale`; each drawing decoded once and kept
// for the process, in the place its variant has in the set.
Image& GlowLinePicture(float scale) {
  const PictureSet& set = GlowLinePictures();
  static auto* pictures = new std::vector<Image>(std::max(set.Count(), 1));
  const PictureVariant* variant = set.Pick(scale);
  Image& picture = (*pictures)[variant ? variant - set.Base() : 0];
  if (picture.IsEmpty() && variant) picture.LoadImageFromStream(variant->Copy());
  return picture;
}

// Close effect 11, frames 8 to 10: the strip becomes a translucent white band with the
// glow line across its middle. The frames are in device pixels, with no transform: the
// line drawn for the window's `scale` goes in at its own height.
void DrawGlowLine(Buffer& scratch, int k, const Geometry& g, int strip_height, float scale) {
  BufferCanvas canvas(scratch);
  if (!canvas.ready()) return;
  canvas.graphics().Clear(ColorToArgb(0xFFFFFF, 210 - 20 * k));
  Image& line = GlowLinePicture(scale);
  int length = Trunc((11 - k) * g.width * 0.4);
  float line_height = !line.IsEmpty() ? line.GetImageDimension().height : 0.0f;
  if (line_height > 0)
    canvas.graphics().DrawImageRect(line, static_cast<float>(Trunc((g.width - length) / 2.0)),
                                    static_cast<float>(Trunc(strip_height / 2.0)), static_cast<float>(length),
                                    line_height);
}

// The frames' images: a frame of the source's own size, neither blended nor marked by the
// glow line, is the source itself (stretching it would copy it pixel for pixel); any other
// frame is stretched into a scratch buffer `extra` pixels larger than the source, made when
// the first such frame comes and never cleared. A window-sized buffer made anew costs a page
// fault for each page it touches: a fade plays without one, and the first frame of an
// unfolding window touches only the rows it shows.
class FrameImages {
 public:
  FrameImages(const Buffer& source, int extra, bool blend) : source_(source), extra_(extra), blend_(blend) {}

  // The DC to present `frame` from, or null when no scratch buffer could be made.
  HDC ImageOf(const EffectFrame& frame, bool glow_line) {
    if (!blend_ && !glow_line && frame.width == source_.width() && frame.height == source_.height())
      return source_.dc();
    // Every pixel a frame shows is stretched into it (or filled first, when blending).
    if (!scratch_) scratch_ = Buffer::ForOverwrite(source_.width() + extra_, source_.height() + extra_);
    if (!scratch_) return nullptr;
    StretchInto(scratch_, source_, std::min(frame.width, scratch_.width()), std::min(frame.height, scratch_.height()),
                blend_);
    return scratch_.dc();
  }
  Buffer& scratch() { return scratch_; }

 private:
  const Buffer& source_;
  int extra_;
  bool blend_;
  Buffer scratch_;
};

// The ten-frame loop. On a failed frame the rest are skipped and the last one is presented,
// so the window still ends where the effect ends.
void PlayFrames(HWND window, const Buffer& source, int extra, const std::vector<EffectFrame>& frames, int effect,
                bool closing, const Geometry& g) {
  FrameImages images(source, extra, closing && (effect == 4 || effect == kGlowLineEffect));
  for (int k = 1; k <= static_cast<int>(frames.size()); ++k) {
    const EffectFrame& frame = frames[k - 1];
    bool glow_line = closing && effect == kGlowLineEffect && k >= 8;
    HDC image = images.ImageOf(frame, glow_line);
    if (!image) return;
    if (glow_line) DrawGlowLine(images.scratch(), k, g, frame.height, ScaleOf(window));
    if (!PlayFrame(window, image, frame)) {
      if (closing && k < static_cast<int>(frames.size()) && IsWindow(window)) {
        const EffectFrame& last = frames.back();
        if (HDC last_image = images.ImageOf(last, false)) PresentFrame(window, last_image, last);
      }
      return;
    }
    Sleep(static_cast<DWORD>(closing ? CloseEffectSleep(effect, k) : ShowEffectSleep(effect, k)));
  }
}

// ---------------------------------------------------------------------------------------
// The flip

struct PointD {
  double x, y;
};

// One step of the edge walk: the recorded points of the line from `a` to `b`.
std::vector<POINT> WalkEdge(POINT a, POINT b) {
  std::vector<POINT> points = {a};
  int dx = b.x - a.x, dy = b.y - a.y;
  bool steep = dx == 0 ? dy != 0 : std::fabs(static_cast<double>(dy) / dx) - 1.0 > 1e-7;
  int major = steep ? dy : dx, minor = steep ? dx : dy;
  int major_step = major < 0 ? -1 : 1, minor_step = minor < 0 ? -1 : 1;
  double slope = major == 0 ? 0.0 : std::fabs(static_cast<double>(minor) / major);
  double error = -0.5;
  POINT at = a;
  for (int i = 0; i < std::abs(major); ++i) {
    (steep ? at.y : at.x) += major_step;
    error += slope;
    if (error >= 0) {
      (steep ? at.x : at.y) += minor_step;
      error -= 1.0;
      points.push_back(at);
    }
  }
  points.push_back(b);
  return points;
}

struct CardCorners {
  POINT top_left, bottom_left, bottom_right, top_right;
};

CardCorners ProjectCard(int width, int height, double theta) {
  constexpr double kPi = 3.141592;
  int w8 = Trunc(0.8 * width), h8 = Trunc(0.8 * height);
  int cx = Trunc(width / 2.0), cy = Trunc(height / 2.0);
  double distance = Trunc(1.5 * (w8 + h8));
  double turn = (theta <= 90 ? theta : theta + 180) * kPi / 180;
  if (std::fabs(turn - 6.283184) < 1e-7) turn = 0;
  auto project = [&](PointD p) {
    double z = p.x * std::sin(turn), f = distance / (distance + z);
    if (f < -1e-7) return POINT{0, 0};
    return POINT{Trunc(f * p.x * std::cos(turn)), Trunc(f * p.y)};
  };
  CardCorners card = {project({-w8 / 2.0, -h8 / 2.0}), project({-w8 / 2.0, h8 / 2.0}),
                      project({w8 / 2.0, h8 / 2.0}), project({w8 / 2.0, -h8 / 2.0})};
  int shift = Trunc(cx - card.top_left.x - (card.top_right.x - card.top_left.x) / 2.0);
  for (POINT* p : {&card.top_left, &card.bottom_left, &card.bottom_right, &card.top_right}) p->x += shift, p->y += cy;
  return card;
}

// One flip frame: the image squeezed to the card's width and laid out strip by strip
// between the card's top and bottom edges.
Buffer FlipFrame(const Buffer& source, double theta) {
  int width = source.width(), height = source.height();
  Buffer frame(width, height);
  CardCorners card = ProjectCard(width, height, theta);
  int card_width = card.top_right.x - card.top_left.x;
  if (!frame || card_width <= 0) return frame;
  Buffer squeezed(card_width, height);
  if (!squeezed) return frame;
  BLENDFUNCTION squeeze = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(squeezed.dc(), 0, 0, card_width, height, source.dc(), 0, 0, width, height, squeeze);
  std::vector<POINT> top = WalkEdge(card.top_left, card.top_right);
  std::vector<POINT> bottom = WalkEdge(card.bottom_left, card.bottom_right);
  BLENDFUNCTION strip = {AC_SRC_OVER, 0, static_cast<BYTE>(std::min(255.0, theta + 75)), AC_SRC_ALPHA};
  int column = 0;
  for (size_t i = 0; i + 1 < top.size() && i + 1 < bottom.size(); ++i) {
    int strip_width = bottom[i + 1].x - top[i].x, strip_height = bottom[i + 1].y - top[i].y;
    if (strip_width <= 0 || strip_height <= 0 || column + strip_width > card_width) continue;
    GdiAlphaBlend(frame.dc(), top[i].x, top[i].y, strip_width, strip_height, squeezed.dc(), column, 0, strip_width,
                  height, strip);
    column += strip_width;
  }
  return frame;
}

bool PlayFlip(HWND window, bool forward) {
  bool layered = IsLayeredSkin(window);
  Buffer source = ComposeWindow(window);
  RECT rect = {};
  GetWindowRect(window, &rect);
  Geometry g = GeometryOf(rect);
  if (!source) return false;
  if (forward ? !layered : !(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) AddLayeredStyle(window);
  for (int k = 1; k <= kFlipFrames; ++k) {
    double theta = forward ? 9.0 * k : 180.0 - 9.0 * k;
    Buffer frame = FlipFrame(source, theta);
    if (!frame || !PlayFrame(window, frame.dc(), EffectFrame{g.left, g.top, g.width, g.height, 255})) break;
    Sleep(static_cast<DWORD>(forward ? k : 21 - k));
  }
  if (forward) FinishShow(window, source, g, layered);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::vector<EffectFrame> ShowEffectFrames(int effect, const RECT& window) {
  if (!IsShowEffect(effect) || effect == kFlipEffect) return {};
  Geometry g = GeometryOf(window);
  std::vector<EffectFrame> frames;
  EffectFrame frame = ShowStart(effect, g);
  for (int k = 1; k <= kEffectFrames; ++k) {
    ShowStep(effect, k, g, frame);
    frame.alpha = 25 * k;
    if (k == kEffectFrames) frame = EffectFrame{g.left, g.top, g.width, g.height, 255};
    frames.push_back(frame);
  }
  return frames;
}

std::vector<EffectFrame> CloseEffectFrames(int effect, const RECT& window) {
  if (!IsCloseEffect(effect) || effect == kFlipEffect) return {};
  Geometry g = GeometryOf(window);
  std::vector<EffectFrame> frames;
  EffectFrame frame = {g.left, g.top, g.width, g.height, 255};
  for (int k = 1; k <= kEffectFrames; ++k) {
    CloseStep(effect, k, g, frame);
    frame.alpha = CloseAlpha(effect, k);
    frames.push_back(frame);
  }
  return frames;
}

int ShowEffectSleep(int effect, int k) {
  switch (effect) {
    case 2: return 4 * k;
    case 3: return 5 * k;
    case kFlipEffect: return k;
    default: return 2 * k;
  }
}

int CloseEffectSleep(int effect, int k) {
  switch (effect) {
    case 2: return 30 - 2 * k;
    case 3: {
      int sleep = 80;  // s(k) = s(k - 1) - 3k, at least 1
      for (int step = 1; step <= k; ++step) sleep = std::max(1, sleep - 3 * step);
      return sleep;
    }
    case kFlipEffect: return 21 - k;
    case kGlowLineEffect: return k <= 7 ? 20 - k : 50 - k;
    default: return 20 - k;
  }
}

bool IsPlayingEffect(HWND window) {
  const std::vector<HWND>& windows = PlayingWindows();
  return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

void SetEffectFrameObserver(EffectFrameObserver observer) { Observer() = std::move(observer); }

bool PlayShowEffect(HWND window, int effect) {
  if (!IsShowEffect(effect) || !IsSkinned(window)) return false;
  PlayingMark mark(window);
  if (!mark.taken()) return false;
  if (effect == kFlipEffect) return PlayFlip(window, true);
  bool layered = IsLayeredSkin(window);
  // The frames are stretched from the cache itself: nothing composes the window while they
  // play, and a window-sized copy would cost its pages before the first frame.
  const Buffer* composed = ComposeWindowInCache(window);
  RECT rect = {};
  GetWindowRect(window, &rect);
  Geometry g = GeometryOf(rect);
  if (!composed || !*composed) return false;
  const Buffer& source = *composed;
  if (!layered) AddLayeredStyle(window);
  PlayFrames(window, source, effect == 3 ? 24 : 0, ShowEffectFrames(effect, rect), effect, false, g);
  FinishShow(window, source, g, layered);
  return true;
}

bool PlayCloseEffect(HWND window, int effect) {
  if (!IsCloseEffect(effect) || !IsWindow(window)) return false;
  PlayingMark mark(window);
  if (!mark.taken()) return false;
  if (effect == kFlipEffect) return IsSkinned(window) && PlayFlip(window, false);
  Buffer source = CloseSource(window);
  RECT rect = {};
  GetWindowRect(window, &rect);
  if (!source) return false;
  AddLayeredStyle(window);
  PlayFrames(window, source, 0, CloseEffectFrames(effect, rect), effect, true, GeometryOf(rect));
  return true;
}
