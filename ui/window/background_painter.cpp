// The window's background layer: fill, picture (placed, tiled, nine-slice or flattened for
// a plain window), skin and decorations, frame lines, and the window region.
//
// The background is painted straight into the buffer's premultiplied pixels (fills and
// frame lines over GDI regions), so every layer keeps a correct per-pixel alpha for
// UpdateLayeredWindow. It paints the background buffer only; it never presents.
#include <algorithm>
#include <random>

#include "draw/brush.h"
#include "draw/graphics.h"
#include "draw/image.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/window/skin_window.h"

namespace {

// size of the square each corner arc is inscribed in; 0 or 1: square corners).

// The pixels a fill of the shape covers.
GdiRegion FillShape(int x, int y, int width, int height, int corner) {
  if (corner > 1)
    return GdiRegion::RoundRect(x, y, x + width + 1, y + height + 1, std::clamp(corner, 1, 100));
  return GdiRegion::Rect(RECT{x, y, x + width, y + height});
}

// Blends a one-pixel stroke of the shape's outline (the pixels x ... x + width inclusive).
void StrokeShape(Buffer& target, int x, int y, int width, int height, int corner, BufferPixel pixel) {
  GdiRegion ring = FillShape(x, y, width + 1, height + 1, corner);
  ring.Combine(FillShape(x + 1, y + 1, width - 1, height - 1, corner > 1 ? std::max(corner - 2, 2) : 0), RGN_DIFF);
  BlendRegion(target, ring, pixel);
}


// Lays a nine-slice skin out over (0, 0, width, height) of `target`, inside `clip`.
bool DrawNineSlice(Buffer& target, const StateImage& slices, int width, int height, HRGN clip) {
  BufferCanvas canvas(target);
  if (!canvas.ready()) return false;
  if (clip && target.scale() == 1.0f) {
    canvas.graphics().SetClipHrgn(clip);
  } else if (clip) {
    // A GDI region clips in device pixels: the outline (in units) is scaled, and set while
    // the transform is plain so that nothing scales it a second time.
    GdiRegion units(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(units.get(), clip, nullptr, RGN_COPY);
    GdiRegion device = ToDevice(units, target.scale());
    canvas.graphics().ResetTransform();
    canvas.graphics().SetClipHrgn(device.get());
    canvas.graphics().ScaleTransform(target.scale(), target.scale());
  }
  StateImage laid_out = slices;
  laid_out.SetBounds(0, 0, width, height);
  return laid_out.DrawNormal(canvas.graphics());
}

bool DrawTiledPicture(Buffer& target, Image& picture, int origin, int x, int y, int width, int height) {
  BufferCanvas canvas(target);
  TextureBrush tiles;
  if (!canvas.ready() || !tiles.CreateTexture(picture)) return false;
  tiles.TranslateTextureTransform(static_cast<float>(origin), static_cast<float>(origin));
  return canvas.graphics().FillRectangleI(tiles, x, y, width, height);
}

}  // namespace

GdiRegion SkinWindow::OutlineRegion(int width, int height) const {
  int m = placement_.maximized ? 0 : 1;
  if (mode_.layered && HasSkinImage()) {
    int s = Skin().GetBorderWidth();
    return FillShape(s - 1, s - 1, width - 2 * s + 1, height - 2 * s + 1, Skin().GetCornerSize());
  }
  if (mode_.layered && frame_.drawn) {
    int corner = frame_.smooth_corners ? 8 : 0;
    if (frame_.thin) return FillShape(0, 0, width - 1, height - 1, corner);
    return FillShape(1, 1, width - 1 - m, height - 1 - m, corner);
  }
  return FillShape(0, 0, width, height, 0);
}

void SkinWindow::DrawFrame(Buffer& target, int width, int height) {
  int m = placement_.maximized ? 0 : 1;
  int corner = frame_.smooth_corners ? 8 : 0;  // a rounded shape is square without smooth corners
  const BufferPixel white = PremultipliedArgb(0xffffff, 100);
  if (mode_.layered) {
    if (!frame_.thin) {
      BufferPixel halo = PremultipliedArgb(frame_.border_colour, 50);
      if (frame_.smooth_corners) StrokeShape(target, 0, 0, width - m, height - m, 8, halo);
      else StrokeShape(target, 0, 0, width - 1, height - 1, 0, halo);
    }
    RECT main = frame_.thin ? RECT{0, 0, width - 1, height - 1} : RECT{1, 1, width - 1 - m, height - 1 - m};
    StrokeShape(target, main.left, main.top, main.right, main.bottom, corner, PremultipliedArgb(0, 100));
    StrokeShape(target, main.left, main.top, main.right, main.bottom, corner, PremultipliedArgb(frame_.border_colour, 150));
    if (!frame_.thin) {
      int k = placement_.maximized ? 3 : 4;
      if (frame_.smooth_corners) StrokeShape(target, 2, 2, width - 1 - k, height - 1 - k, 8, white);
      else StrokeShape(target, 2, 2, width - 5, height - 5, 0, white);
    }
    return;
  }
  int outline_corner = frame_.smooth_corners ? 7 : 0;
  StrokeShape(target, 0, 0, width - 1, height - 1, outline_corner, PremultipliedArgb(0, 80));
  StrokeShape(target, 0, 0, width - 1, height - 1, outline_corner, PremultipliedArgb(frame_.border_colour, 220));
  if (!frame_.thin) StrokeShape(target, 1, 1, width - 3, height - 3, corner, white);
}

void SkinWindow::DrawBackground(Buffer& target) {
  SelectClipRgn(target.dc(), nullptr);
  int width = target.UnitWidth(), height = target.UnitHeight();  // painted in units
  GdiRegion outline = OutlineRegion(width, height);
  if (background_.colour != kNoColour)
    FillRegion(target, outline, PremultipliedArgb(static_cast<COLORREF>(background_.colour), background_.alpha));
  DrawPicture(target, outline);
  if (mode_.layered && (background_.alpha & 0xFF) > 0) {
    // Outside the outline the desktop shows through.
    GdiRegion outside(CreateRectRgn(0, 0, width, height));
    outside.Combine(outline, RGN_DIFF);
    FillRegion(target, outside, 0);
    if (HasSkinImage() || !background_.decorations.empty()) DrawSkinAndDecorations(target, outline);
  } else if (!mode_.layered) {
    DrawDecorations(target);  // the skin of a non-layered window is its shadow's business
  }
  if (frame_.drawn) DrawFrame(target, width, height);
}

void SkinWindow::DrawPicture(Buffer& target, const GdiRegion& outline) {
  if (background_.picture.empty()) return;
  int width = target.UnitWidth(), height = target.UnitHeight();
  Image picture;
  if (!background_.nine_slice && !picture.LoadImageFromStream(background_.picture)) return;  // undecodable: colour only
  int w = background_.nine_slice ? width : picture.GetImageWidth();
  int h = background_.nine_slice ? height : picture.GetImageHeight();
  bool blend_at_alpha = mode_.layered && (background_.alpha & 0xFF) > 0;
  int o = mode_.layered && HasSkinImage() ? frame_.width : 0;
  if (!blend_at_alpha) o = 0;
  RECT place = {o, o, w, h};  // x, y, width, height
  switch (background_.picture_mode) {
    case 1: place = {width - w - o, o, w, h}; break;
    case 2: place = {(width - w) / 2, (height - h) / 2, w, h}; break;
    case 3: place = {o, o, width - 2 * o, height - 2 * o}; break;
    case 4: if (!blend_at_alpha) place = {o, o, width - 2 * o, height - 2 * o}; break;
  }
  if (background_.nine_slice) place = {o, o, width, height};
  if (!blend_at_alpha) {
    if (background_.nine_slice) {
      DrawNineSlice(target, background_.picture_slices, width, height, outline.get());
    } else if (background_.picture_mode == 4) {
      DrawTiledPicture(target, picture, o, place.left, place.top, place.right, place.bottom);
    } else {
      DrawPictureAt(target, picture, place.left, place.top, place.right, place.bottom);
    }
    return;
  }
  // Layered: the picture takes the background's transparency.
  Buffer layer = Buffer::ForUnits(place.right, place.bottom, target.scale());
  if (!layer) return;
  if (background_.nine_slice) DrawNineSlice(layer, background_.picture_slices, width, height, outline.get());
  else DrawPictureAt(layer, picture, 0, 0, place.right, place.bottom);
  BlendConstant(target.dc(), ToDevice(place.left, target.scale()), ToDevice(place.top, target.scale()),
                layer.width(), layer.height(), layer.dc(), 0, 0, background_.alpha);
}

void SkinWindow::FlattenPicture(int samples, bool right_band) {
  Bitmap source;
  if (background_.picture.empty() || background_.nine_slice || !source.CreateBitmapFromStream(background_.picture)) return;
  int width = source.GetImageWidth(), height = source.GetImageHeight();
  if (width <= 0 || height <= 0) return;
  // The average colour of random pixels from the rightmost tenth (at least one column).
  int first_column = std::min(width - width / 10, width - 1);
  std::minstd_rand random(0x5157);  // any uniform choice serves; a fixed seed repeats
  std::uniform_int_distribution<int> column(first_column, width - 1), row(0, height - 1);
  unsigned long red = 0, green = 0, blue = 0;
  for (int i = 0; i < samples; ++i) {
    Argb pixel = source.BitmapGetPixel(column(random), row(random));
    red += (pixel >> 16) & 0xFF, green += (pixel >> 8) & 0xFF, blue += pixel & 0xFF;
  }
  COLORREF average = RGB(red / samples, green / samples, blue / samples);
  background_.colour = static_cast<int>(average);
  background_.alpha = 255;

  Bitmap flat;
  Graphics graphics;
  if (!flat.CreateBitmap(width, height) || !graphics.CreateFromImage(flat)) return;
  graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
  graphics.DrawImageRectI(source, 0, 0, width, height);
  int a = static_cast<int>(0.3 * width);
  const Argb opaque = ColorToArgb(average, 255), clear_white = ColorToArgb(0xffffff, 0);
  LinearGradientBrush band;
  if (right_band) {
    if (band.CreateLineBrushI(Point{width - a, 0}, Point{width, 0}, clear_white, opaque))
      graphics.FillRectangleI(band, width - a + 1, 0, a, height);
  } else if (band.CreateLineBrushI(Point{0, 0}, Point{a, 0}, opaque, clear_white)) {
    graphics.FillRectangleI(band, 0, 0, a, height);
  }
  LinearGradientBrush bottom;
  if (bottom.CreateLineBrushI(Point{0, height - a}, Point{0, height}, ColorToArgb(average, 0), opaque))
    graphics.FillRectangleI(bottom, 0, height - a + 1, width, a);
  graphics.Delete();
  ByteSet png = flat.SaveImageToStream(kImageFormatPng);
  if (!png.empty()) StorePicture(png);
}

void SkinWindow::DrawSkinAndDecorations(Buffer& target, const GdiRegion& outline) {
  // Drawn on a copy that is blended back at the background alpha, so that the skin and the
  // decorations take the background's transparency.
  Buffer copy = target.Copy();
  if (!copy) return;
  if (HasSkinImage()) DrawNineSlice(copy, Skin(), copy.UnitWidth(), copy.UnitHeight(), outline.get());
  DrawDecorations(copy);
  BlendConstant(target.dc(), 0, 0, copy.width(), copy.height(), copy.dc(), 0, 0, background_.alpha);
}

void SkinWindow::DrawDecorations(Buffer& target) {
  for (const Decoration& decoration : background_.decorations) {
    if (!decoration.drawn) continue;
    Buffer layer = Buffer::ForUnits(decoration.rect.right, decoration.rect.bottom, target.scale());
    if (!layer) continue;
    if (decoration.slices.IsLoaded()) {
      DrawNineSlice(layer, decoration.slices, decoration.rect.right, decoration.rect.bottom, nullptr);
    } else {
      Image picture;
      if (!picture.LoadImageFromStream(decoration.picture)) continue;
      DrawPictureAt(layer, picture, 0, 0, decoration.rect.right, decoration.rect.bottom);
    }
    BlendPixels(target.dc(), ToDevice(decoration.rect.left, target.scale()),
                ToDevice(decoration.rect.top, target.scale()), layer.width(), layer.height(), layer.dc(), 0, 0,
                decoration.alpha);
  }
}

void SkinWindow::ApplyWindowRegion() {
  if (!window_ || mode_.layered) return;
  int corner = 0;
  if (HasSkinImage()) corner = Skin().GetCornerSize() - 1;  // the skin's own rounding
  else if (frame_.drawn && frame_.smooth_corners) corner = 5;
  else return;
  SIZE size = LogicalSize();
  corner = ToDevice(corner, Scale());
  HRGN region = CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner, corner);
  if (region && !SetWindowRgn(window_, region, TRUE)) DeleteObject(region);  // owned by the window on success
}
