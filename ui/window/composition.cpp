// Composition: the background, the element buffers and embedded child windows blended
// into one window-sized image, whole or inside a dirty rectangle, and the composite cache
// that keeps the last image for partial updates. Composes only; presenting is elsewhere.
#include <algorithm>
#include <vector>

#include "ui/core/display_scale.h"
#include "ui/window/skin_window.h"

namespace {

constexpr int kMaxElementDepth = 64;  // parent chains from the table are never trusted to end

// The DC's current clip, or the whole buffer when it has none.
GdiRegion CurrentClip(HDC dc, int width, int height) {
  GdiRegion clip(CreateRectRgn(0, 0, width, height));
  GdiRegion existing(CreateRectRgn(0, 0, 0, 0));
  if (GetClipRgn(dc, existing.get()) == 1) CombineRgn(clip.get(), existing.get(), nullptr, RGN_COPY);
  return clip;
}

}  // namespace

void SkinWindow::Redraw() { RedrawLayers(kPresentResult); }
void SkinWindow::RebuildBackground() { RedrawLayers(0); }
void SkinWindow::RepaintAll() { RedrawLayers(kRepaintElements); }
void SkinWindow::RepaintAllAndPresent() { RedrawLayers(kRepaintElements | kPresentResult); }

void SkinWindow::RedrawLayers(unsigned steps) {
  if (!OwnRecord()) return;
  SIZE size = LogicalSize();
  HDC before = background_.buffer.dc();
  background_.buffer.Renew(size.cx, size.cy, Scale());
  // Published again only when it is another DC: each write is a round trip to the server.
  if (background_.buffer.dc() != before || !before)
    WriteProperty(window_, window_property::kBackground, reinterpret_cast<LONG_PTR>(background_.buffer.dc()));
  if (!background_.buffer) return;
  LayoutCaption();
  DrawBackground(background_.buffer);
  DrawIcon(background_.buffer);
  StoreCaptionStrip();
  DrawCaptionText();
  if (steps & kRepaintElements) {
    for (int number = 1;; ++number) {
      WindowRecord* record = OwnRecord();  // a paint may change the table
      if (!record || number > record->elements.Count()) break;
      const ElementRecord* entry = record->elements.Find(number);
      if (!entry || !entry->effective_visible) continue;
      Routine paint = entry->routines.paint;
      RoutineCall(paint, {kPaintBufferOnly});
    }
  }
  if (steps & kPresentResult) ComposeAndPresent();
  lifecycle_.needs_recompose = false;
}

namespace {

// What element clipping needs from the window, read once per composition: the window's
// properties live in the window manager and every read costs a round trip.
// Sizes, frame and corner are in units; the scale takes them to the DC's pixels.
struct ClipContext {
  SIZE size;
  int frame;   // "CK_bkdkd"
  int corner;  // "Ck_tmyjd"
  float scale;
};

ClipContext ReadClipContext(HWND window, SIZE size, float scale) {
  return ClipContext{size, static_cast<int>(ReadProperty(window, window_property::kClipFrame)),
                     static_cast<int>(ReadProperty(window, window_property::kClipCorner)), scale};
}

// `rect` is in device pixels, like the DC's own clip; the element's shape is built in units
// and scaled.
void ApplyElementClip(WindowRecord& record, const ClipContext& context, int number, HDC dc, const RECT* rect) {
  GdiRegion device_clip = CurrentClip(dc, 0x7FFF, 0x7FFF);
  if (rect) device_clip.Combine(GdiRegion::Rect(*rect), RGN_AND);
  GdiRegion clip(CreateRectRgn(-0x7FFF, -0x7FFF, 0x7FFF, 0x7FFF));
  const ElementRecord* entry = record.elements.Find(number);
  for (int depth = 0; entry && entry->parent > 0 && depth < kMaxElementDepth; ++depth) {
    const ElementRecord* parent = record.elements.Find(entry->parent);
    if (!parent) break;
    RECT inner = parent->rect;
    InflateRect(&inner, -parent->inset_word, -parent->inset_word);
    clip.Combine(parent->corner_word < 1 ? GdiRegion::Rect(inner)
                                         : GdiRegion::RoundRect(inner.left, inner.top, inner.right, inner.bottom,
                                                             parent->corner_word),
                 RGN_AND);
    entry = parent;
  }
  if (context.frame > 0) {
    int corner = context.corner > 2 ? context.corner - 2 : context.corner;
    clip.Combine(GdiRegion::RoundRect(context.frame, context.frame, context.size.cx - context.frame + 1,
                                   context.size.cy - context.frame + 1, corner),
                 RGN_AND);
  }
  device_clip.Combine(ToDevice(clip, context.scale), RGN_AND);
  SelectClipRgn(dc, device_clip.get());
}

}  // namespace

void ClipElement(HWND window, int number, HDC dc, const RECT* rect) {
  SkinWindow* object = SkinWindow::FromHandle(window);
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!object || !record || !dc) return;
  std::optional<RECT> device;
  if (rect) device = ToDevice(*rect, record->scale);
  ApplyElementClip(*record, ReadClipContext(window, object->UnitSize(), record->scale), number, dc,
                   device ? &*device : nullptr);
}

Buffer ComposeWindow(HWND window, const ComposeRequest& request) {
  SkinWindow* object = SkinWindow::FromHandle(window);
  return object ? object->ComposeWith(request) : Buffer();
}

const Buffer* ComposeWindowInCache(HWND window) {
  SkinWindow* object = SkinWindow::FromHandle(window);
  return object && object->ComposeIntoCache(ComposeRequest{}) ? &object->composite_ : nullptr;
}

std::optional<RECT> SkinWindow::DirtyRect(const ComposeRequest& request, const RECT& bounds) {
  WindowRecord* record = OwnRecord();
  const ElementRecord* element = record ? record->elements.Find(request.element) : nullptr;
  std::optional<RECT> dirty;
  if (request.partial && element) dirty = element->rect;
  else if (request.dirty) dirty = request.dirty;
  if (dirty) {
    *dirty = ToDevice(*dirty, Scale());  // given in units
    dirty->left = std::max<LONG>(dirty->left, 0);
    dirty->top = std::max<LONG>(dirty->top, 0);
    IntersectRect(&*dirty, &*dirty, &bounds);
  }
  return dirty;
}

bool SkinWindow::ComposeIntoCache(const ComposeRequest& request) {
  if (!OwnRecord()) return false;
  // A layered window skinned while hidden draws its background for its first composition.
  if (mode_.layered && !background_.buffer) RebuildBackground();
  RECT window_rect = {};
  GetWindowRect(window_, &window_rect);
  RECT bounds = {0, 0, window_rect.right - window_rect.left, window_rect.bottom - window_rect.top};
  // Without a cache of this size there is nothing to keep outside a dirty rectangle: the
  // whole window is composed. The cache is composed in place, not copied from a new image:
  // a window-sized buffer made anew costs a page fault for each of its pages.
  std::optional<RECT> dirty = CacheFits(bounds) ? DirtyRect(request, bounds) : std::nullopt;
  HDC before = composite_.dc();
  if (dirty) composite_.Fill(*dirty, 0);
  else composite_.Renew(bounds.right, bounds.bottom);
  if (composite_.dc() != before || !before)  // published again only when it is another DC
    WriteProperty(window_, window_property::kComposite, reinterpret_cast<LONG_PTR>(composite_.dc()));
  if (!composite_) return false;
  BlendLayers(composite_.dc(), request, dirty ? &*dirty : nullptr);
  return true;
}

Buffer SkinWindow::ComposeWith(const ComposeRequest& request) {
  return ComposeIntoCache(request) ? composite_.Copy() : Buffer();
}

void SkinWindow::BlendLayers(HDC dc, const ComposeRequest& request, const RECT* dirty) {
  WindowRecord* record = OwnRecord();
  if (!record) return;
  RECT window_rect = {};
  GetWindowRect(window_, &window_rect);
  int width = window_rect.right - window_rect.left, height = window_rect.bottom - window_rect.top;
  auto clip_to_dirty = [&] {
    GdiRegion inside = dirty ? GdiRegion::Rect(*dirty) : GdiRegion();
    SelectClipRgn(dc, inside.get());
  };
  clip_to_dirty();
  if (mode_.embedded && !EmbeddedInLayeredParent()) {
    BlendAncestorBackgrounds(dc);
  } else if (request.fade_source) {
    BlendPixels(dc, 0, 0, width, height, request.fade_source, 0, 0, 255);
  }
  if (background_.buffer)
    BlendPixels(dc, 0, 0, background_.buffer.width(), background_.buffer.height(), background_.buffer.dc(), 0, 0,
                request.alpha.value_or(255));

  float scale = Scale();
  ClipContext clip_context{UnitSize(), frame_.clip_inset, frame_.clip_corner, scale};
  for (int number = 1; number <= record->elements.Count(); ++number) {
    const ElementRecord* entry = record->elements.Find(number);
    if (!entry || !entry->buffer || !entry->effective_visible) continue;
    RECT rect = ToDevice(entry->rect, scale), meet;
    if (dirty && !IntersectRect(&meet, &rect, dirty)) continue;  // nothing of it is dirty
    int skip_x = rect.left < 0 ? -rect.left : 0, skip_y = rect.top < 0 ? -rect.top : 0;  // cut, not shifted
    int part_width = std::min<int>(rect.right - rect.left, entry->buffer.width()) - skip_x;
    int part_height = std::min<int>(rect.bottom - rect.top, entry->buffer.height()) - skip_y;
    SelectClipRgn(dc, nullptr);
    ApplyElementClip(*record, clip_context, number, dc, dirty);
    BlendPixels(dc, rect.left + skip_x, rect.top + skip_y, part_width, part_height, entry->buffer.dc(), skip_x,
                skip_y);
  }
  SelectClipRgn(dc, nullptr);

  if (!mode_.layered) return;
  for (HWND child : std::vector<HWND>(record->children)) {
    SkinWindow* child_window = FromHandle(child);
    RECT child_rect;
    if (!child_window || !IsWindowVisible(child) || !GetWindowRect(child, &child_rect)) continue;
    if (!child_window->ComposeIntoCache(ComposeRequest{})) continue;
    const Buffer& child_image = child_window->composite_;
    clip_to_dirty();
    BlendPixels(dc, child_rect.left - window_rect.left, child_rect.top - window_rect.top, child_image.width(),
                child_image.height(), child_image.dc(), 0, 0);
    SelectClipRgn(dc, nullptr);
  }
}

bool SkinWindow::CacheFits(const RECT& bounds) const {
  return composite_ && composite_.width() == bounds.right && composite_.height() == bounds.bottom;
}

void SkinWindow::StoreComposite(HDC dc) {
  SIZE size = LogicalSize();
  if (!composite_ || composite_.width() != size.cx || composite_.height() != size.cy)
    composite_ = Buffer(size.cx, size.cy);
  if (composite_) BitBlt(composite_.dc(), 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
  WriteProperty(window_, window_property::kComposite, reinterpret_cast<LONG_PTR>(composite_.dc()));
}

HWND SkinWindow::EmbeddingParent() const {
  return mode_.embedded ? reinterpret_cast<HWND>(ReadProperty(window_, window_property::kEmbeddingParent)) : nullptr;
}

bool SkinWindow::EmbeddedInLayeredParent() const {
  HWND parent = EmbeddingParent();
  return parent && ReadProperty(parent, window_property::kLayered) == 1;
}

void SkinWindow::BlendAncestorBackgrounds(HDC dc) {
  // Outermost ancestor first; each one's background (with its own cross-fade) at the
  // offset of this window inside it.
  std::vector<SkinWindow*> ancestors;
  for (SkinWindow* ancestor = FromHandle(EmbeddingParent()); ancestor && ancestors.size() < 16;
       ancestor = FromHandle(ancestor->EmbeddingParent()))
    ancestors.insert(ancestors.begin(), ancestor);
  POINT origin = {0, 0};
  ClientToScreen(window_, &origin);
  for (SkinWindow* ancestor : ancestors) {
    POINT ancestor_origin = {0, 0};
    ClientToScreen(ancestor->window_, &ancestor_origin);
    int x = ancestor_origin.x - origin.x, y = ancestor_origin.y - origin.y;
    const Buffer& fade = ancestor->fade_.source;
    if (fade && ReadProperty(ancestor->window_, window_property::kFading) == 1) {
      BlendPixels(dc, x, y, fade.width(), fade.height(), fade.dc(), 0, 0, 255);
      BlendPixels(dc, x, y, ancestor->background_.buffer.width(), ancestor->background_.buffer.height(),
                  ancestor->background_.buffer.dc(), 0, 0,
                  static_cast<int>(ReadProperty(ancestor->window_, window_property::kFadeAlpha)));
    } else if (ancestor->background_.buffer) {
      BlendPixels(dc, x, y, ancestor->background_.buffer.width(), ancestor->background_.buffer.height(),
                  ancestor->background_.buffer.dc(), 0, 0);
    }
  }
}
