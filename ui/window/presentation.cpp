// Presentation: putting a composed image on the screen (UpdateLayeredWindow for a layered
// window, BitBlt for a plain one), whole or a rectangle of it; the first presentation and
// WM_PAINT; and the background cross-fade, whose frames are presentations. Nothing reaches
// the screen before the window's first show.
#include <algorithm>
#include <vector>

#include "ui/window/skin_window.h"
#include "ui/window/shadow_window.h"
#include "ui/window/window_effects.h"

bool UpdateLayered(HWND window, HDC source, int alpha, const RECT* dirty) {
  RECT rect;
  if (!window || !source || !GetWindowRect(window, &rect)) return false;
  POINT position = {rect.left, rect.top}, origin = {0, 0};
  SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 0xFF), AC_SRC_ALPHA};
  // A partial update keeps the window where it is: leaving out position and size spares
  // the window manager a move.
  UPDATELAYEREDWINDOWINFO info = {sizeof(info), nullptr, dirty ? nullptr : &position, dirty ? nullptr : &size,
                                  source, &origin, 0, &blend, ULW_ALPHA, dirty};
  return UpdateLayeredWindowIndirect(window, &info) != FALSE;
}

bool UpdateLayered(HWND window, HDC source, int alpha, int x, int y, int width, int height, int source_x,
                   int source_y) {
  if (!window || !source || width <= 0 || height <= 0) return false;
  POINT position = {x, y}, origin = {source_x, source_y};
  SIZE size = {width, height};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 0xFF), AC_SRC_ALPHA};
  UPDATELAYEREDWINDOWINFO info = {sizeof(info), nullptr, &position, &size, source, &origin, 0, &blend, ULW_ALPHA,
                                  nullptr};
  return UpdateLayeredWindowIndirect(window, &info) != FALSE;
}

void SkinWindow::PresentImage(const Buffer& image, const RECT* dirty) {
  // Before the first show the image only renews the cache: a show effect must never be
  // preceded by a full frame.
  if (!window_ || !image || !lifecycle_.shown) return;
  if (IsPlayingEffect(window_)) return;  // only the effect's frames reach the screen meanwhile
  if (lifecycle_.rescaling) return;  // the layers are not all at the new scale yet
  ++presentations_;
  if (mode_.layered) {
    UpdateLayered(window_, image.dc(), 255, dirty);
    return;
  }
  HDC dc = GetDC(window_);
  ExcludeChildWindows(dc);
  SIZE size = LogicalSize();
  RECT area = dirty ? *dirty : RECT{0, 0, size.cx, size.cy};
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, image.dc(), area.left, area.top,
         SRCCOPY);
  ReleaseDC(window_, dc);
}

void SkinWindow::ExcludeChildWindows(HDC dc) {
  WindowRecord* record = OwnRecord();
  if (!record) return;
  for (HWND child : record->children) {
    RECT rect;
    if (!IsWindowVisible(child) || !GetWindowRect(child, &rect)) continue;
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
}

void SkinWindow::CopyCacheTo(HDC dc) {
  if (!composite_) return;
  ExcludeChildWindows(dc);  // embedded windows paint themselves
  SIZE size = LogicalSize();
  BitBlt(dc, 0, 0, size.cx, size.cy, composite_.dc(), 0, 0, SRCCOPY);
}

void SkinWindow::ComposeAndPresent() {
  ComposeRequest request;
  if (fade_.running && fade_.source) {
    request.fade_source = fade_.source.dc();
    request.alpha = fade_.shown_alpha;
  }
  if (ComposeIntoCache(request)) PresentImage(composite_);
}

void SkinWindow::PresentElement(int number) {
  WindowRecord* record = OwnRecord();
  if (const ElementRecord* entry = record ? record->elements.Find(number) : nullptr) PresentRect(entry->rect);
}

void SkinWindow::PresentRect(const RECT& rect) {
  if (!OwnRecord()) return;
  if (EmbeddedInLayeredParent()) {
    PresentPaint(window_);  // its image lives in the parent's: the parent presents it
    return;
  }
  ComposeRequest request;
  request.dirty = rect;
  if (fade_.running && fade_.source) {
    request.fade_source = fade_.source.dc();
    request.alpha = fade_.shown_alpha;
  }
  RECT window_rect = {};
  GetWindowRect(window_, &window_rect);
  RECT bounds = {0, 0, window_rect.right - window_rect.left, window_rect.bottom - window_rect.top};
  std::optional<RECT> dirty = DirtyRect(request, bounds);
  if (!dirty || IsRectEmpty(&*dirty)) return;
  // The cache holds everything outside the dirty rectangle when it has the window's size;
  // otherwise the whole window is composed and presented.
  bool whole = !CacheFits(bounds);
  if (ComposeIntoCache(request)) PresentImage(composite_, whole ? nullptr : &*dirty);
}

int SkinWindow::PresentCurrent() {
  if (!OwnRecord()) return 0;
  int first = MarkShownWithoutEffect();
  if (mode_.layered) ComposeAndPresent();
  else InvalidateRect(window_, nullptr, FALSE);
  return first;
}

int SkinWindow::RebuildAndPresent() {
  if (!OwnRecord()) return 0;
  int first = MarkShownWithoutEffect();
  if (mode_.layered) {
    RepaintAll();
    ComposeAndPresent();
  } else if (mode_.embedded) {
    RepaintAllAndPresent();
  } else {
    Redraw();
  }
  return first;
}

int SkinWindow::MarkShownWithoutEffect() {
  if (!lifecycle_.first_show_pending || mode_.show_effect != 0) return 0;
  lifecycle_.first_show_pending = false;
  MarkShown();
  return 1;
}

void SkinWindow::MarkShown() {
  lifecycle_.shown = true;
  WriteProperty(window_, window_property::kShown, 1);
}

void SkinWindow::PresentPaint(HWND window) {
  if (!WindowRegistry::Instance().Of(window)) return;
  if (EmbeddedInLayeredParent()) {
    // The parent shows this window inside its own image: renew the cache, ask it to present.
    ComposeIntoCache(ComposeRequest{});
    HWND parent = EmbeddingParent();
    SendMessageA(parent, kMsgNeedsRecompose, 0, 0);
    PostMessageA(parent, WM_PAINT, 0, 5);
    return;
  }
  ComposeAndPresent();
}

void SkinWindow::PresentFirstPaint(HWND window) {
  if (!WindowRegistry::Instance().Of(window)) return;
  if (lifecycle_.first_show_pending) {
    bool play_effect =
        !mode_.embedded && mode_.show_effect >= 1 && !ReadProperty(window, window_property::kShowEffectPlayed);
    lifecycle_.first_show_pending = false;
    MarkShown();  // this is the first frame: it reaches the screen
    if (play_effect) {
      WriteProperty(window, window_property::kShowEffectPlayed, 1);
      RebuildBackground();
      ShowAnimated(mode_.show_effect);
    } else {
      Redraw();
    }
    SyncShadow(window, true, true);
    return;
  }
  if (!mode_.embedded) {
    Redraw();
    return;
  }
  HWND parent = reinterpret_cast<HWND>(ReadProperty(window, window_property::kEmbeddingParent));
  if (parent && !ReadProperty(parent, window_property::kShown)) return;
  ComposeAndPresent();
}

void SkinWindow::OnPaintMessage(HWND window, LPARAM lparam) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!lifecycle_.needs_recompose) {
    if (!mode_.layered && dc) CopyCacheTo(dc);
  } else if (lparam == 5) {
    PresentPaint(window);
  } else {
    PresentFirstPaint(window);
  }
  EndPaint(window, &paint);
}

// ---------------------------------------------------------------------------------------
// Cross-fade

void SkinWindow::StartFade(int interval_ms) {
  if (!window_ || !fade_.source) return;
  fade_.running = true;
  WriteProperty(window_, window_property::kFading, 1);
  WriteProperty(window_, window_property::kFadeSource, reinterpret_cast<LONG_PTR>(fade_.source.dc()));
  fade_.next_alpha = fade_.shown_alpha = 25;
  WriteProperty(window_, window_property::kFadeAlpha, fade_.next_alpha);
  SetTimer(window_, kFadeTimerId, static_cast<UINT>(std::max(interval_ms, 1)), nullptr);
}

void SkinWindow::FadeStep(int alpha) {
  if (!window_) return;
  if (alpha < 250) {
    fade_.shown_alpha = alpha;
    WriteProperty(window_, window_property::kFadeAlpha, alpha);
  } else {
    fade_.running = false;
    WriteProperty(window_, window_property::kFading, 0);
  }
  ComposeAndPresent();
}

void SkinWindow::OnFadeTimer() {
  if (!fade_.running || !fade_.source) {
    KillTimer(window_, kFadeTimerId);  // a tick queued after the fade ended
    return;
  }
  int alpha = fade_.next_alpha;
  FadeStep(alpha);
  fade_.next_alpha += 25;
  if (alpha >= 250) StopFade();
}

void SkinWindow::StopFade() {
  if (window_) {
    KillTimer(window_, kFadeTimerId);
    fade_.running = false;
    WriteProperty(window_, window_property::kFading, 0);
    WriteProperty(window_, window_property::kFadeSource, 0);
    WriteProperty(window_, window_property::kFadeAlpha, 0);
  }
  fade_.source = Buffer();
  fade_.next_alpha = fade_.shown_alpha = 0;
}

void PresentHostRect(HWND host, const RECT& rect) {
  SkinWindow* window = SkinWindow::FromHandle(host);
  // Shown() answers what "Fc_Ckscxswc" holds without a round trip to the window manager:
  // before the first show every element's paint asks.
  if (!window || !window->Shown() || ReadProperty(host, window_property::kUpdatingPart)) return;
  WriteProperty(host, window_property::kUpdatingPart, 1);
  window->PresentRect(rect);
  RemoveProperty(host, window_property::kUpdatingPart);
}

// ---------------------------------------------------------------------------------------
// Show and close effects

void SkinWindow::ShowAnimated(std::optional<int> effect) {
  if (!OwnRecord()) return;
  if (!PlayShowEffect(window_, effect.value_or(2))) PresentCurrent();
}

void SkinWindow::PreviewCloseEffect(int effect) {
  if (!OwnRecord() || !IsWindowVisible(window_)) return;
  RECT rect = {};
  GetWindowRect(window_, &rect);
  if (PlayCloseEffect(window_, effect)) RestoreAfterCloseEffect(rect);
}

void SkinWindow::RestoreAfterCloseEffect(const RECT& rect) {
  if (!OwnRecord()) return;
  if (!mode_.layered) {
    LONG_PTR extended = GetWindowLongPtrA(window_, GWL_EXSTYLE);
    SetWindowLongPtrA(window_, GWL_EXSTYLE, extended & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
  SetWindowPos(window_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (mode_.layered) ComposeAndPresent();
  else RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}
