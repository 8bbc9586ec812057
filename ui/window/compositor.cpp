// Painting and compositing: the background layers, the caption and its glow, the
// composition of the background and the element buffers, and presentation.
//
// The background is painted straight into the buffer's premultiplied pixels (fills and
// frame lines over GDI regions, text from a GDI coverage mask), so every layer keeps a
// correct per-pixel alpha for UpdateLayeredWindow.
#include <algorithm>
#include <random>
#include <vector>

#include "draw/graphics.h"
#include "draw/image.h"
#include "draw/brush.h"
#include "draw/font.h"
#include "ui/window/skin_window.h"

namespace {

constexpr int kMaxElementDepth = 64;  // parent chains from the table are never trusted to end

// The caption's and the glow's text: one line, cut with an ellipsis, near alignment.
constexpr int kNoWrap = 0x1000;

// Used both for measuring and for drawing the caption, so the width LayoutCaption reserves matches
// the width the text is drawn in.
StringFormat CaptionFormat() {
  StringFormat format;
  format.CreateStringFormat(kNoWrap);
  format.SetStringFormatTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  format.SetStringFormatAlign(Gdiplus::StringAlignmentNear);
  return format;
}

// Width of one line of text in pixels.
int MeasureTextWidth(const ::Text& text, const ::Text& face, int size, int style) {
  // Empty text measures 0 without creating any GDI+ object.
  if (text.empty()) return 0;
  // GDI+ measures only through a Graphics, so a 1 x 1 bitmap serves as its surface; any failure to
  // create it, the Graphics or the font gives 0.
  Bitmap surface;
  Graphics graphics;
  Font font;
  RectF bounds;
  StringFormat format = CaptionFormat();
  if (!surface.CreateBitmap(1, 1) || !graphics.CreateFromImage(surface) ||
      !font.CreateFromFamilyName(face, static_cast<float>(size), style))
    return 0;
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  // The 10000 x 1000 box is wide enough for one line, so the measured width is not cut by
  // trimming.
  if (!graphics.MeasureString(text, font, RectF{0, 0, 10000, 1000}, &format, bounds)) return 0;
  // Rounds up to whole pixels: a measured 41.2 gives 42, and an exact 41.0 gives 41.
  return static_cast<int>(bounds.width + 0.999f);
}

// False when either the brush or the drawing fails; no caller here checks the result.
bool DrawTextIn(Graphics& graphics, const ::Text& text, const Font& font, Argb colour, const RectF& layout,
                const StringFormat* format) {
  SolidBrush brush;
  return brush.CreateSolidFill(colour) && graphics.DrawString(text, font, brush, layout, format);
}

// Shapes are given as GDI+ rectangles (x, y, width, height), rounded by `corner` (the
// size of the square each corner arc is inscribed in; 0 or 1: square corners).

// The pixels a fill of the shape covers.
GdiRegion FillShape(int x, int y, int width, int height, int corner) {
  // CreateRoundRectRgn is given one pixel more on the right and bottom than the square case, and
  // the corner is held to 1 ... 100.
  if (corner > 1)
    return GdiRegion::RoundRect(x, y, x + width + 1, y + height + 1, std::clamp(corner, 1, 100));
  return GdiRegion::Rect(RECT{x, y, x + width, y + height});
}

// Blends a one-pixel stroke of the shape's outline (the pixels x ... x + width inclusive).
void StrokeShape(Buffer& target, int x, int y, int width, int height, int corner, BufferPixel pixel) {
  // The ring is the shape one pixel larger minus the shape shrunk by one on each side. With x = 0,
  // width = 9 and square corners, the outer rectangle covers pixels 0 ... 9 and the inner one 1
  // ... 8, leaving columns 0 and 9. The inner corner is two smaller, but never below 2, so the
  // arcs stay one pixel apart.
  GdiRegion ring = FillShape(x, y, width + 1, height + 1, corner);
  ring.Combine(FillShape(x + 1, y + 1, width - 1, height - 1, corner > 1 ? std::max(corner - 2, 2) : 0), RGN_DIFF);
  BlendRegion(target, ring, pixel);
}

// The DC's current clip, or the whole buffer when it has none.
GdiRegion CurrentClip(HDC dc, int width, int height) {
  // Starts as the whole buffer; `existing` is only a receptacle that GetClipRgn overwrites.
  GdiRegion clip(CreateRectRgn(0, 0, width, height));
  GdiRegion existing(CreateRectRgn(0, 0, 0, 0));
  // GetClipRgn returns 1 only when the DC has a clip region (0 when it has none, -1 on failure);
  // only then is the whole-buffer rectangle replaced.
  if (GetClipRgn(dc, existing.get()) == 1) CombineRgn(clip.get(), existing.get(), nullptr, RGN_COPY);
  return clip;
}

// Reads `size` bytes starting at `offset`, least significant first: bytes 0x01, 0x02 give 0x0201.
// The caller keeps offset + size within the data.
std::uint32_t ReadLittleEndian(const ByteSet& bytes, size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

// An HICON of about 17 x 17 from an icon file: the entry nearest that size. The caller
// destroys it.
HICON DecodeIcon(const ByteSet& picture) {
  // Reads the icon file's 6-byte header (entry count at offset 4) and its 16-byte directory
  // entries (width at 0, data size at 8, data offset at 12).
  constexpr int kIconSize = 17;
  // Too short for the header: no icon.
  if (picture.size() < 6) return nullptr;
  // CreateIconFromResourceEx takes a non-const pointer; the bytes are only read.
  auto* bytes = const_cast<PBYTE>(picture.data());
  // `best` equal to `count` means no usable entry has been found yet.
  size_t count = ReadLittleEndian(picture, 4, 2), best = count;
  int best_distance = 1 << 30;
  // Stops at the first entry whose 16 bytes do not fit in the data, whatever the header's count
  // says.
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= picture.size(); ++i) {
    size_t entry = 6 + 16 * i;
    // A width byte of 0 stands for 256 pixels in the icon format.
    int width = picture[entry] ? picture[entry] : 256;
    std::uint32_t size = ReadLittleEndian(picture, entry + 8, 4), offset = ReadLittleEndian(picture, entry + 12, 4);
    // `size > picture.size() - offset` is tested after `offset <= picture.size()`, so the
    // comparison cannot wrap around as `offset + size` could.
    if (offset > picture.size() || size > picture.size() - offset || size == 0) continue;  // a lying directory
    // Any entry of at least 17 pixels beats every smaller one: 32 gives 15, 17 gives 0, and 16
    // gives 1001.
    int distance = width >= kIconSize ? width - kIconSize : 1000 + kIconSize - width;  // prefer scaling down
    // Strictly less, so among entries at the same distance the first one is kept.
    if (distance < best_distance) best = i, best_distance = distance;
  }
  if (best == count) return nullptr;
  size_t entry = 6 + 16 * best;
  // The chosen entry's data is made into an icon (TRUE) with the format version
  // CreateIconFromResourceEx requires, resized to 17 x 17.
  return CreateIconFromResourceEx(bytes + ReadLittleEndian(picture, entry + 12, 4), ReadLittleEndian(picture, entry + 8, 4),
                                  TRUE, 0x00030000, kIconSize, kIconSize, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Background, icon and caption

GdiRegion SkinWindow::OutlineRegion(int width, int height) const {
  // `m` takes one pixel off the right and bottom of a restored window's frame; a maximized window
  // uses its full size.
  int m = maximized_ ? 0 : 1;
  if (layered_ && HasSkinImage()) {
    // With a skin the shape starts one pixel inside the skin's border: a border of 4 on a
    // 200-pixel width gives FillShape(3, 3, 193, ...).
    int s = Skin().GetBorderWidth();
    return FillShape(s - 1, s - 1, width - 2 * s + 1, height - 2 * s + 1, Skin().GetCornerSize());
  }
  if (layered_ && frame_) {
    int corner = smooth_corners_ ? 8 : 0;
    if (thin_frame_) return FillShape(0, 0, width - 1, height - 1, corner);
    return FillShape(1, 1, width - 1 - m, height - 1 - m, corner);
  }
  // Neither case applies: the whole buffer with square corners.
  return FillShape(0, 0, width, height, 0);
}

// A layered window gets up to three strokes: a faint outer halo, the main edge and a white inner
// highlight. A non-layered one gets the edge and, with a thick frame, the highlight one pixel in.
void SkinWindow::DrawFrame(Buffer& target, int width, int height) {
  int m = maximized_ ? 0 : 1;
  int corner = smooth_corners_ ? 8 : 0;  // a rounded shape is square without smooth corners
  // Premultiplied white at alpha 100, shared by both highlight strokes.
  const BufferPixel white = PremultipliedArgb(0xffffff, 100);
  if (layered_) {
    if (!thin_frame_) {
      BufferPixel halo = PremultipliedArgb(border_colour_, 50);
      if (smooth_corners_) StrokeShape(target, 0, 0, width - m, height - m, 8, halo);
      else StrokeShape(target, 0, 0, width - 1, height - 1, 0, halo);
    }
    RECT main = thin_frame_ ? RECT{0, 0, width - 1, height - 1} : RECT{1, 1, width - 1 - m, height - 1 - m};
    // The main edge is stroked twice, black at alpha 100 and then the border colour at 150 over
    // it, so the colour sits on a darkened line whatever lies beneath.
    StrokeShape(target, main.left, main.top, main.right, main.bottom, corner, PremultipliedArgb(0, 100));
    StrokeShape(target, main.left, main.top, main.right, main.bottom, corner, PremultipliedArgb(border_colour_, 150));
    if (!thin_frame_) {
      // Maximized windows have no extra right and bottom pixel, so the highlight reaches one pixel
      // further.
      int k = maximized_ ? 3 : 4;
      if (smooth_corners_) StrokeShape(target, 2, 2, width - 1 - k, height - 1 - k, 8, white);
      else StrokeShape(target, 2, 2, width - 5, height - 5, 0, white);
    }
    return;
  }
  // A non-layered frame rounds with 7; its inner highlight still uses `corner`.
  int outline_corner = smooth_corners_ ? 7 : 0;
  StrokeShape(target, 0, 0, width - 1, height - 1, outline_corner, PremultipliedArgb(0, 80));
  StrokeShape(target, 0, 0, width - 1, height - 1, outline_corner, PremultipliedArgb(border_colour_, 220));
  if (!thin_frame_) StrokeShape(target, 1, 1, width - 3, height - 3, corner, white);
}

void SkinWindow::DrawBackground(Buffer& target) {
  // The region fills below write pixels directly, but any clip left on the DC would still limit
  // the GDI and GDI+ drawing that follows.
  SelectClipRgn(target.dc(), nullptr);
  int width = target.width(), height = target.height();
  GdiRegion outline = OutlineRegion(width, height);
  // kNoColour leaves the buffer transparent under the picture.
  if (background_colour_ != kNoColour)
    FillRegion(target, outline, PremultipliedArgb(static_cast<COLORREF>(background_colour_), background_alpha_));
  DrawPicture(target, outline);
  // Only the low byte of the alpha counts: 256 behaves like 0 and skips this branch.
  if (layered_ && (background_alpha_ & 0xFF) > 0) {
    // Outside the outline the desktop shows through.
    GdiRegion outside(CreateRectRgn(0, 0, width, height));
    // The picture may have drawn past the rounded outline; zeroing the rest keeps the corners
    // see-through.
    outside.Combine(outline, RGN_DIFF);
    FillRegion(target, outside, 0);
    // A layered window at alpha 0 gets no skin or decorations at all.
    if (HasSkinImage() || !decorations_.empty()) DrawSkinAndDecorations(target, outline);
  } else if (!layered_) {
    DrawDecorations(target);  // the skin of a non-layered window is its shadow's business
  }
  // The frame is drawn last, over the picture, skin and decorations.
  if (frame_) DrawFrame(target, width, height);
}

namespace {

constexpr PixelFormat kPremultipliedArgb = 0xE200B;  // PixelFormat32bppPARGB

// GDI+ drawing straight into a buffer's pixels (premultiplied ARGB, as the buffer holds
// them), so pictures, tiles and clips keep their per-pixel alpha.
class BufferCanvas {
 public:
  // GdiFlush makes any pending GDI writes reach the DIB before GDI+ reads or writes the same
  // memory; `ready_` is false for an empty buffer or a failed wrap.
  explicit BufferCanvas(Buffer& target) {
    GdiFlush();
    ready_ = target && bitmap_.CreateBitmapFromScan0(target.width(), target.height(), target.RowStride(),
                                                     kPremultipliedArgb, target.TopRow()) &&
             graphics_.CreateFromImage(bitmap_);
  }
  // Deleted in this order so the Graphics flushes while the bitmap still wraps the pixels.
  ~BufferCanvas() {
    graphics_.Delete();  // flushes into the pixels before the bitmap lets them go
    bitmap_.Delete();
  }
  BufferCanvas(const BufferCanvas&) = delete;
  BufferCanvas& operator=(const BufferCanvas&) = delete;

  bool ready() const { return ready_; }
  Graphics& graphics() { return graphics_; }

 private:
  Bitmap bitmap_;
  Graphics graphics_;
  bool ready_ = false;
};

// Draws `picture` into `target` at (x, y, width, height).
bool DrawPictureAt(Buffer& target, Image& picture, int x, int y, int width, int height) {
  // The canvas lives only for this call, so the drawing is in the buffer's pixels when it returns.
  BufferCanvas canvas(target);
  return canvas.ready() && canvas.graphics().DrawImageRectI(picture, x, y, width, height);
}

// Lays a nine-slice skin out over (0, 0, width, height) of `target`, inside `clip`.
bool DrawNineSlice(Buffer& target, const StateImage& slices, int width, int height, HRGN clip) {
  // `clip` is in buffer pixels and limits the nine-slice to the outline; null draws everywhere.
  BufferCanvas canvas(target);
  if (!canvas.ready()) return false;
  if (clip) canvas.graphics().SetClipHrgn(clip);
  // Laid out on a copy, so the caller's StateImage keeps its own bounds.
  StateImage laid_out = slices;
  laid_out.SetBounds(0, 0, width, height);
  return laid_out.DrawNormal(canvas.graphics());
}

bool DrawTiledPicture(Buffer& target, Image& picture, int origin, int x, int y, int width, int height) {
  BufferCanvas canvas(target);
  TextureBrush tiles;
  if (!canvas.ready() || !tiles.CreateTexture(picture)) return false;
  // Shifts the tiling so the first tile starts at (origin, origin) rather than at the buffer's
  // corner.
  tiles.TranslateTextureTransform(static_cast<float>(origin), static_cast<float>(origin));
  return canvas.graphics().FillRectangleI(tiles, x, y, width, height);
}

}  // namespace

// `place` holds x, y, width and height in the RECT's four fields. Modes: 0 at (o, o) at natural
// size, 1 right-aligned, 2 centred, 3 stretched inside the border, 4 tiled. Centred on a 300-wide
// buffer, a 100-wide picture gets x = 100.
void SkinWindow::DrawPicture(Buffer& target, const GdiRegion& outline) {
  if (picture_.empty()) return;
  int width = target.width(), height = target.height();
  Image picture;
  // A nine-slice picture draws from picture_skin_, so the stream is decoded only for plain
  // pictures.
  if (!picture_nine_slice_ && !picture.LoadImageFromStream(picture_)) return;  // undecodable: colour only
  int w = picture_nine_slice_ ? width : picture.GetImageWidth();
  int h = picture_nine_slice_ ? height : picture.GetImageHeight();
  bool blend_at_alpha = layered_ && (background_alpha_ & 0xFF) > 0;
  // The border offset applies only to a layered skinned window that blends, and is zeroed for
  // every other case below.
  int o = layered_ && HasSkinImage() ? frame_width_ : 0;
  if (!blend_at_alpha) o = 0;
  RECT place = {o, o, w, h};  // x, y, width, height
  switch (picture_mode_) {
    case 1: place = {width - w - o, o, w, h}; break;
    case 2: place = {(width - w) / 2, (height - h) / 2, w, h}; break;
    case 3: place = {o, o, width - 2 * o, height - 2 * o}; break;
    case 4: if (!blend_at_alpha) place = {o, o, width - 2 * o, height - 2 * o}; break;
  }
  // A nine-slice picture always covers the whole buffer, whatever the mode.
  if (picture_nine_slice_) place = {o, o, width, height};
  // Not blending: drawn straight into the background, tiled only in mode 4.
  if (!blend_at_alpha) {
    if (picture_nine_slice_) {
      DrawNineSlice(target, picture_skin_, width, height, outline.get());
    } else if (picture_mode_ == 4) {
      DrawTiledPicture(target, picture, o, place.left, place.top, place.right, place.bottom);
    } else {
      DrawPictureAt(target, picture, place.left, place.top, place.right, place.bottom);
    }
    return;
  }
  // Layered: the picture takes the background's transparency.
  Buffer layer(place.right, place.bottom);
  // A zero-sized place leaves an empty layer and no picture.
  if (!layer) return;
  // The picture is drawn on its own transparent layer and then laid on at the background alpha.
  // Mode 4 keeps its natural size here, so a layered window that blends shows one tile at (o, o).
  if (picture_nine_slice_) DrawNineSlice(layer, picture_skin_, width, height, outline.get());
  else DrawPictureAt(layer, picture, 0, 0, place.right, place.bottom);
  // BlendConstant applies only background_alpha_, not the layer's own per-pixel alpha.
  BlendConstant(target.dc(), place.left, place.top, layer.width(), layer.height(), layer.dc(), 0, 0,
                background_alpha_);
}

// Replaces the stored picture with a copy whose edge bands fade into its average colour and makes
// that colour the opaque background.
void SkinWindow::FlattenPicture(int samples, bool right_band) {
  Bitmap source;
  if (picture_.empty() || picture_nine_slice_ || !source.CreateBitmapFromStream(picture_)) return;
  int width = source.GetImageWidth(), height = source.GetImageHeight();
  if (width <= 0 || height <= 0) return;
  // The average colour of random pixels from the rightmost tenth (at least one column).
  int first_column = std::min(width - width / 10, width - 1);
  std::minstd_rand random(0x5157);  // any uniform choice serves; a fixed seed repeats
  std::uniform_int_distribution<int> column(first_column, width - 1), row(0, height - 1);
  unsigned long red = 0, green = 0, blue = 0;
  for (int i = 0; i < samples; ++i) {
    Argb pixel = source.BitmapGetPixel(column(random), row(random));
    // GDI+ returns ARGB, so red is bits 16 ... 23 and blue the low byte.
    red += (pixel >> 16) & 0xFF, green += (pixel >> 8) & 0xFF, blue += pixel & 0xFF;
  }
  // Each channel is the plain mean of `samples` picks; the result becomes an opaque background
  // colour.
  COLORREF average = RGB(red / samples, green / samples, blue / samples);
  background_colour_ = static_cast<int>(average);
  background_alpha_ = 255;

  Bitmap flat;
  Graphics graphics;
  if (!flat.CreateBitmap(width, height) || !graphics.CreateFromImage(flat)) return;
  graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
  graphics.DrawImageRectI(source, 0, 0, width, height);
  // The bands are 30 % of the width deep: a 200-wide picture gets 60-pixel bands.
  int a = static_cast<int>(0.3 * width);
  const Argb opaque = ColorToArgb(average, 255), clear_white = ColorToArgb(0xffffff, 0);
  LinearGradientBrush band;
  if (right_band) {
    // The right band goes from transparent white to the opaque average at the right edge; the left
    // one runs the other way from the left edge.
    if (band.CreateLineBrushI(Point{width - a, 0}, Point{width, 0}, clear_white, opaque))
      graphics.FillRectangleI(band, width - a + 1, 0, a, height);
  } else if (band.CreateLineBrushI(Point{0, 0}, Point{a, 0}, opaque, clear_white)) {
    graphics.FillRectangleI(band, 0, 0, a, height);
  }
  LinearGradientBrush bottom;
  // The bottom band, also `a` deep (measured on the width), fades down into the opaque average.
  if (bottom.CreateLineBrushI(Point{0, height - a}, Point{0, height}, ColorToArgb(average, 0), opaque))
    graphics.FillRectangleI(bottom, 0, height - a + 1, width, a);
  // Deleting the Graphics flushes its drawing into the bitmap before it is saved.
  graphics.Delete();
  ByteSet png = flat.SaveImageToStream(kImageFormatPng);
  // A failed encoding keeps the previous picture; the new colour and alpha stay either way.
  if (!png.empty()) StorePicture(png);
}

void SkinWindow::DrawSkinAndDecorations(Buffer& target, const GdiRegion& outline) {
  // Drawn on a copy that is blended back at the background alpha, so that the skin and the
  // decorations take the background's transparency.
  Buffer copy = target.Copy();
  if (!copy) return;
  if (HasSkinImage()) DrawNineSlice(copy, Skin(), copy.width(), copy.height(), outline.get());
  DrawDecorations(copy);
  BlendConstant(target.dc(), 0, 0, copy.width(), copy.height(), copy.dc(), 0, 0, background_alpha_);
}

void SkinWindow::DrawDecorations(Buffer& target) {
  // Decorations are drawn in their stored order; later ones lie over earlier ones.
  for (const Decoration& decoration : decorations_) {
    if (!decoration.drawn) continue;
    // A decoration's rect holds x, y, width and height: right and bottom size the layer, left and
    // top place it.
    Buffer layer(decoration.rect.right, decoration.rect.bottom);
    if (!layer) continue;
    if (decoration.slices.IsLoaded()) {
      DrawNineSlice(layer, decoration.slices, layer.width(), layer.height(), nullptr);
    } else {
      Image picture;
      if (!picture.LoadImageFromStream(decoration.picture)) continue;
      DrawPictureAt(layer, picture, 0, 0, layer.width(), layer.height());
    }
    // Blended with the layer's per-pixel alpha scaled by the decoration's own alpha.
    BlendPixels(target.dc(), decoration.rect.left, decoration.rect.top, layer.width(), layer.height(), layer.dc(), 0,
                0, decoration.alpha);
  }
}

void SkinWindow::DrawIcon(Buffer& target) {
  if (icon_.empty()) return;
  constexpr int kIconSize = 17;
  int x = frame_width_ + 3;
  // Centred in the caption's height and one pixel higher without glow. A caption from 7 to 22
  // gives (15 - 17) / 2 = -1, so y = 6, or 5 without glow.
  int y = caption_rect_.top + (caption_rect_.bottom - caption_rect_.top - kIconSize) / 2 - (caption_glow_ ? 0 : 1);
  Image picture;
  if (!picture.LoadImageFromStream(icon_)) return;
  // Non-icon formats already carry their alpha through GDI+.
  if (picture.GetImageRawFormat() != kImageFormatIcon) {
    DrawPictureAt(target, picture, x, y, kIconSize, kIconSize);
    return;
  }
  HICON icon = DecodeIcon(icon_);
  if (!icon) return;
  // Drawn on its own buffer over black and over white: the difference gives its alpha.
  Buffer on_black(kIconSize, kIconSize), on_white(kIconSize, kIconSize);
  if (on_black && on_white) {
    on_white.Fill(RECT{0, 0, kIconSize, kIconSize}, 0xFFFFFFFF);
    DrawIconEx(on_black.dc(), 0, 0, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    DrawIconEx(on_white.dc(), 0, 0, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    for (int row = 0; row < kIconSize; ++row)
      for (int column = 0; column < kIconSize; ++column) {
        BufferPixel black = on_black.PixelAt(column, row), white = on_white.PixelAt(column, row);
        // Green channel: an opaque pixel reads the same on both (alpha 255), a clear one 0 and 255
        // (alpha 0), and 64 against 191 gives 128.
        int alpha = 255 - (static_cast<int>((white >> 8) & 0xFF) - static_cast<int>((black >> 8) & 0xFF));
        alpha = std::clamp(alpha, 0, 255);
        if (alpha > 0)
          target.BlendPixel(x + column, y + row, (static_cast<BufferPixel>(alpha) << 24) | (black & 0xFFFFFF));
      }
  }
  DestroyIcon(icon);  // every path that made it frees it
}

int SkinWindow::LayoutCaption() {
  SIZE size = LogicalSize();
  // The margin is the frame width but at least 3; the text starts 23 pixels further with an icon
  // and 3 without.
  int m = std::max(frame_width_, 3);
  caption_rect_.left = m + (icon_.empty() ? 3 : 23);
  caption_rect_.top = m + 3;
  caption_rect_.right = caption_rect_.left + MeasureTextWidth(GetText().value_or(""), caption_font_, caption_size_,
                                                              caption_style_);
  // In a window wider than 100 the right edge stops at 100 pixels from the window's right: width
  // 300, left 6 and text 250 give right = 200.
  if (caption_rect_.right - caption_rect_.left > size.cx - 100 && size.cx > 100)
    caption_rect_.right = size.cx - 100;
  // The returned bottom is the caption's lower edge in logical pixels.
  caption_rect_.bottom = caption_rect_.top + caption_size_ + 3;
  return caption_rect_.bottom;
}

RECT SkinWindow::CaptionLayout() {
  SIZE size = LogicalSize();
  // Here the width itself, not the right edge, is capped at size.cx - 100.
  int width = MeasureTextWidth(GetText().value_or(""), caption_font_, caption_size_, caption_style_);
  if (size.cx > 100) width = std::min<int>(width, size.cx - 100);
  // One specific font face is raised by 3 pixels; every other face starts at the caption's top.
  int top = caption_rect_.top - (caption_font_ == "微软雅黑" ? 3 : 0);
  // Six pixels taller than the font size, so the rest of the glyphs fit in the box.
  return RECT{caption_rect_.left, top, caption_rect_.left + width, top + caption_size_ + 6};
}

RECT SkinWindow::CaptionPaintRect() {
  RECT layout = CaptionLayout(), paint;
  layout.right += 2;  // the glow's halo reaches two pixels past the text
  layout.bottom += 2;
  // The union also covers caption_rect_, so the strip spans both the layout and the measured
  // caption box.
  UnionRect(&paint, &layout, &caption_rect_);
  return paint;
}

void SkinWindow::StoreCaptionStrip() {
  // Taken after the background and icon are drawn and before the text, so the strip holds what
  // lies under the caption.
  caption_strip_rect_ = CaptionPaintRect();
  caption_strip_ = Buffer(caption_strip_rect_.right - caption_strip_rect_.left,
                          caption_strip_rect_.bottom - caption_strip_rect_.top);
  // The strip starts all zero, so blending the background over it copies its pixels exactly.
  if (caption_strip_)
    BlendPixels(caption_strip_.dc(), 0, 0, caption_strip_.width(), caption_strip_.height(), background_.dc(),
                caption_strip_rect_.left, caption_strip_rect_.top);
}

// `keep_clip` is true when called from Redraw on a freshly built background: no restore and no
// presentation.
void SkinWindow::DrawCaption(bool keep_clip) {
  if (!window_ || !show_caption_ || !background_) return;
  if (!keep_clip) {
    // A caption on its own: the background under the old text comes back from the strip.
    // Text that would reach past the strip needs the whole background rebuilt.
    LayoutCaption();
    RECT needed = CaptionPaintRect(), covered;
    UnionRect(&covered, &needed, &caption_strip_rect_);
    // The union equals the strip only when the new paint rectangle lies wholly inside it.
    if (!caption_strip_ || !EqualRect(&covered, &caption_strip_rect_)) {
      Redraw(true, false);
      return;
    }
    // Zeroing first makes the following blend an exact copy of the stored pixels.
    background_.Fill(caption_strip_rect_, 0);
    BlendPixels(background_.dc(), caption_strip_rect_.left, caption_strip_rect_.top, caption_strip_.width(),
                caption_strip_.height(), caption_strip_.dc(), 0, 0);
  }
  ::Text text = GetText().value_or("");
  RECT layout = CaptionLayout();
  StringFormat format = CaptionFormat();
  if (caption_glow_) {
    DrawGlowText(background_, text, layout, caption_colour_, caption_glow_colour_, 4, caption_font_, caption_size_,
                 caption_style_, &format);
  } else {
    BufferCanvas canvas(background_);
    Font font;
    if (canvas.ready() && font.CreateFromFamilyName(caption_font_, static_cast<float>(caption_size_), caption_style_)) {
      canvas.graphics().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
      RectF box{static_cast<float>(layout.left), static_cast<float>(layout.top),
                static_cast<float>(layout.right - layout.left), static_cast<float>(layout.bottom - layout.top)};
      // Alpha 254 is used for the caption colour in both this and the glow path.
      DrawTextIn(canvas.graphics(), text, font, ColorToArgb(caption_colour_, 254), box, &format);
    }
  }
  // Only a caption drawn on its own is presented here; Redraw presents after composing.
  if (!keep_clip) PresentPaint(window_);
}

void DrawGlowText(Graphics& target, const ::Text& text, const RectF& layout, COLORREF text_colour,
                  COLORREF glow_colour, int blur_factor, const ::Text& font_name, int size, int style,
                  const StringFormat* format) {
  // Both sides are at least 1, so the bitmaps can be created for an empty layout.
  int width = std::max(1, static_cast<int>(layout.width)), height = std::max(1, static_cast<int>(layout.height));
  int blur = std::max(blur_factor, 1);
  Font font;
  if (text.empty() || !font.CreateFromFamilyName(font_name, static_cast<float>(size), style)) return;
  // The text in the glow colour, scaled down and up again: a soft halo.
  Bitmap glow, small;
  Graphics on_glow, on_small;
  if (!glow.CreateBitmap(width, height) || !on_glow.CreateFromImage(glow) ||
      !small.CreateBitmap(std::max(1, width / blur), std::max(1, height / blur)) || !on_small.CreateFromImage(small))
    return;
  on_glow.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  DrawTextIn(on_glow, text, font, ColorToArgb(glow_colour, 254), RectF{0, 0, layout.width, layout.height}, format);
  // Both downscale and upscale use bicubic interpolation and half-pixel offsets, so the round trip
  // spreads each stroke into a soft halo.
  for (Graphics* scaler : {&on_small, &on_glow}) {
    scaler->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    scaler->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    scaler->SetCompositingQuality(Gdiplus::CompositingQualityAssumeLinear);
    scaler->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  }
  // With blur 4 a 120 x 24 text becomes 30 x 6 and is stretched back, which blurs it.
  on_small.DrawImageRectI(glow, 0, 0, small.GetImageWidth(), small.GetImageHeight());
  // Cleared so the upscaled halo replaces the sharp text rather than lying over it.
  on_glow.Clear(0);
  on_glow.DrawImageRectI(small, 0, 0, width, height);
  // Deleting the Graphics flushes the upscale into `glow` before it is drawn.
  on_glow.Delete();
  target.DrawImageRectI(glow, static_cast<int>(layout.x), static_cast<int>(layout.y), width, height);
  // A sharper ring in the glow colour, then the text itself.
  static const PointF kHaloOffsets[] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
  // Four copies one pixel around (1, 1) at alpha 100 make a narrow ring; the text at (1, 1) sits
  // in its middle.
  for (PointF offset : kHaloOffsets)
    DrawTextIn(target, text, font, ColorToArgb(glow_colour, 100),
               RectF{layout.x + offset.x, layout.y + offset.y, layout.width, layout.height}, format);
  DrawTextIn(target, text, font, ColorToArgb(text_colour, 254),
             RectF{layout.x + 1, layout.y + 1, layout.width, layout.height}, format);
}

void DrawGlowText(Buffer& target, const ::Text& text, const RECT& layout, COLORREF text_colour, COLORREF glow_colour,
                  int blur_factor, const ::Text& font_name, int size, int style, const StringFormat* format) {
  BufferCanvas canvas(target);
  if (!canvas.ready()) return;
  canvas.graphics().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  RectF box{static_cast<float>(layout.left), static_cast<float>(layout.top),
            static_cast<float>(layout.right - layout.left), static_cast<float>(layout.bottom - layout.top)};
  // An empty or inverted layout draws nothing.
  if (box.width <= 0 || box.height <= 0) return;
  DrawGlowText(canvas.graphics(), text, box, text_colour, glow_colour, blur_factor, font_name, size, style, format);
}

void SkinWindow::Redraw(bool present, bool repaint_elements) {
  if (!OwnRecord()) return;
  SIZE size = LogicalSize();
  // A new buffer each time, so the old DC stops being valid; it is republished at once for whoever
  // reads the property.
  background_ = Buffer(size.cx, size.cy);
  WriteProperty(window_, window_property::kBackground, reinterpret_cast<LONG_PTR>(background_.dc()));
  // A zero size leaves the property holding a null DC and nothing drawn.
  if (!background_) return;
  // The caption layout comes first: DrawIcon places the icon by caption_rect_.
  LayoutCaption();
  DrawBackground(background_);
  DrawIcon(background_);
  StoreCaptionStrip();
  DrawCaption(true);
  if (repaint_elements) {
    // The table is re-read on every pass, so elements added or removed by a paint are counted.
    for (int number = 1;; ++number) {
      WindowRecord* record = OwnRecord();  // a paint may change the table
      if (!record || number > record->ElementCount()) break;
      const ElementRecord* entry = record->LiveElement(number);
      if (!entry || !entry->effective_visible) continue;
      Routine paint = entry->routines.paint;
      RoutineCall(paint, {kPaintBufferOnly});
    }
  }
  // Without `present` the new background waits for a later composition.
  if (present) ComposeAndPresent();
  needs_recompose_ = false;
}

// ---------------------------------------------------------------------------------------
// Composition

namespace {

// What element clipping needs from the window, read once per composition: the window's
// properties live in the window manager and every read costs a round trip.
struct ClipContext {
  SIZE size;
  int frame;   // "CK_bkdkd"
  int corner;  // "Ck_tmyjd"
};

ClipContext ReadClipContext(HWND window, SIZE size) {
  return ClipContext{size, static_cast<int>(ReadProperty(window, window_property::kClipFrame)),
                     static_cast<int>(ReadProperty(window, window_property::kClipCorner))};
}

// Starts from the DC's clip (or a 0x7FFF square), narrows it to `rect`, then to each ancestor's
// inset and rounded inner area, and last to the window's frame.
void ApplyElementClip(WindowRecord& record, const ClipContext& context, int number, HDC dc, const RECT* rect) {
  GdiRegion clip = CurrentClip(dc, 0x7FFF, 0x7FFF);
  if (rect) clip.Combine(GdiRegion::Rect(*rect), RGN_AND);
  const ElementRecord* entry = record.LiveElement(number);
  for (int depth = 0; entry && entry->parent > 0 && depth < kMaxElementDepth; ++depth) {
    const ElementRecord* parent = record.LiveElement(entry->parent);
    if (!parent) break;
    RECT inner = parent->rect;
    InflateRect(&inner, -parent->inset_word, -parent->inset_word);
    // A parent corner below 1 clips square; otherwise rounded by it.
    clip.Combine(parent->corner_word < 1 ? GdiRegion::Rect(inner)
                                         : GdiRegion::RoundRect(inner.left, inner.top, inner.right, inner.bottom,
                                                             parent->corner_word),
                 RGN_AND);
    entry = parent;
  }
  // Frame 4, size 300 x 200 and corner 10 give RoundRect(4, 4, 297, 197, 8): corners above 2 are
  // made two smaller.
  if (context.frame > 0) {
    int corner = context.corner > 2 ? context.corner - 2 : context.corner;
    clip.Combine(GdiRegion::RoundRect(context.frame, context.frame, context.size.cx - context.frame + 1,
                                   context.size.cy - context.frame + 1, corner),
                 RGN_AND);
  }
  // SelectClipRgn copies the region, so `clip` can be freed on return.
  SelectClipRgn(dc, clip.get());
}

}  // namespace

void ClipElement(HWND window, int number, HDC dc, const RECT* rect) {
  SkinWindow* object = SkinWindow::FromHandle(window);
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  // Nothing is clipped when the window is not skinned, has no record or the DC is null.
  if (!object || !record || !dc) return;
  ApplyElementClip(*record, ReadClipContext(window, object->LogicalSize()), number, dc, rect);
}

Buffer ComposeWindow(HWND window, const ComposeRequest& request) {
  SkinWindow* object = SkinWindow::FromHandle(window);
  return object ? object->ComposeWith(request) : Buffer();
}

std::optional<RECT> SkinWindow::DirtyRect(const ComposeRequest& request, const RECT& bounds) {
  WindowRecord* record = OwnRecord();
  const ElementRecord* element = record ? record->LiveElement(request.element) : nullptr;
  std::optional<RECT> dirty;
  // A partial request for a live element dirties that element's rect; otherwise the request's own
  // rect, if any, is used.
  if (request.partial && element) dirty = element->rect;
  else if (request.dirty) dirty = request.dirty;
  if (dirty) {
    // Clamped to the top-left corner and intersected with the window; the result may be empty.
    dirty->left = std::max<LONG>(dirty->left, 0);
    dirty->top = std::max<LONG>(dirty->top, 0);
    IntersectRect(&*dirty, &*dirty, &bounds);
  }
  return dirty;
}

// With a dirty rectangle the image takes the cache outside it and is composed only inside it;
// otherwise it is composed whole. The cache is renewed from the image either way.
Buffer SkinWindow::ComposeWith(const ComposeRequest& request) {
  if (!OwnRecord()) return Buffer();
  RECT window_rect = {};
  GetWindowRect(window_, &window_rect);
  RECT bounds = {0, 0, window_rect.right - window_rect.left, window_rect.bottom - window_rect.top};
  Buffer image(bounds.right, bounds.bottom);
  if (!image) return image;
  // Without a cache of this size there is nothing to keep outside a dirty rectangle: the
  // whole window is composed, so the image and the new cache are complete.
  std::optional<RECT> dirty = CacheFits(bounds) ? DirtyRect(request, bounds) : std::nullopt;
  if (dirty) {
    GdiRegion outside = GdiRegion::Rect(bounds);
    outside.Combine(GdiRegion::Rect(*dirty), RGN_DIFF);
    // Clipped to everything outside the dirty rectangle, so the copy leaves the inside transparent
    // for the layers.
    SelectClipRgn(image.dc(), outside.get());
    BitBlt(image.dc(), 0, 0, bounds.right, bounds.bottom, composite_.dc(), 0, 0, SRCCOPY);
    SelectClipRgn(image.dc(), nullptr);
  }
  BlendLayers(image.dc(), request, dirty ? &*dirty : nullptr);
  RenewCache(image, dirty ? &*dirty : nullptr);
  return image;
}

// Layers in order: ancestors' backgrounds or the fade source, the own background, each visible
// element and, for layered windows, embedded children.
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
  if (embedded_ && !EmbeddedInLayeredParent()) {
    BlendAncestorBackgrounds(dc);
  } else if (request.fade_source) {
    // The previous image at full strength under the new background; blending the background at
    // request.alpha cross-fades the two.
    BlendPixels(dc, 0, 0, width, height, request.fade_source, 0, 0, 255);
  }
  if (background_)
    BlendPixels(dc, 0, 0, background_.width(), background_.height(), background_.dc(), 0, 0,
                request.alpha.value_or(255));

  ClipContext clip_context{LogicalSize(), clip_frame_, clip_corner_};
  for (int number = 1; number <= record->ElementCount(); ++number) {
    const ElementRecord* entry = record->LiveElement(number);
    if (!entry || !entry->buffer || !entry->effective_visible) continue;
    RECT rect = entry->rect, meet;
    if (dirty && !IntersectRect(&meet, &rect, dirty)) continue;  // nothing of it is dirty
    // Elements past the top or left are cut: left = -10 and width 50 draw 40 columns at x = 0 from
    // source column 10.
    int skip_x = rect.left < 0 ? -rect.left : 0, skip_y = rect.top < 0 ? -rect.top : 0;  // cut, not shifted
    int part_width = std::min<int>(rect.right - rect.left, entry->buffer.width()) - skip_x;
    int part_height = std::min<int>(rect.bottom - rect.top, entry->buffer.height()) - skip_y;
    // ApplyElementClip starts from the DC's current clip, so it is reset first; otherwise each
    // element's clip would narrow the next.
    SelectClipRgn(dc, nullptr);
    ApplyElementClip(*record, clip_context, number, dc, dirty);
    BlendPixels(dc, rect.left + skip_x, rect.top + skip_y, part_width, part_height, entry->buffer.dc(), skip_x,
                skip_y);
  }
  SelectClipRgn(dc, nullptr);

  if (!layered_) return;
  // Iterates a copy of the list, so a child's composition cannot change the list being walked.
  for (HWND child : std::vector<HWND>(record->children)) {
    SkinWindow* child_window = FromHandle(child);
    RECT child_rect;
    if (!child_window || !IsWindowVisible(child) || !GetWindowRect(child, &child_rect)) continue;
    Buffer child_image = child_window->ComposeWith(ComposeRequest{});  // renews the child's cache
    clip_to_dirty();
    // Children are placed by the offset of their screen rectangles from this window's.
    BlendPixels(dc, child_rect.left - window_rect.left, child_rect.top - window_rect.top, child_image.width(),
                child_image.height(), child_image.dc(), 0, 0);
    SelectClipRgn(dc, nullptr);
  }
}

bool SkinWindow::CacheFits(const RECT& bounds) const {
  return composite_ && composite_.width() == bounds.right && composite_.height() == bounds.bottom;
}

void SkinWindow::RenewCache(const Buffer& image, const RECT* dirty) {
  // Same size and a dirty rectangle: only that rectangle is copied into the cache; any other case
  // replaces it with a full copy.
  if (dirty && CacheFits(RECT{0, 0, image.width(), image.height()})) {
    BitBlt(composite_.dc(), dirty->left, dirty->top, dirty->right - dirty->left, dirty->bottom - dirty->top,
           image.dc(), dirty->left, dirty->top, SRCCOPY);
  } else {
    composite_ = image.Copy();
  }
  // Republished even when the DC is unchanged.
  WriteProperty(window_, window_property::kComposite, reinterpret_cast<LONG_PTR>(composite_.dc()));
}

void SkinWindow::StoreComposite(HDC dc) {
  SIZE size = LogicalSize();
  // The buffer is kept when its size already matches; only its pixels are replaced.
  if (!composite_ || composite_.width() != size.cx || composite_.height() != size.cy)
    composite_ = Buffer(size.cx, size.cy);
  if (composite_) BitBlt(composite_.dc(), 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
  WriteProperty(window_, window_property::kComposite, reinterpret_cast<LONG_PTR>(composite_.dc()));
}

// ---------------------------------------------------------------------------------------
// Presentation

bool UpdateLayered(HWND window, HDC source, int alpha, const RECT* dirty) {
  RECT rect;
  if (!window || !source || !GetWindowRect(window, &rect)) return false;
  POINT position = {rect.left, rect.top}, origin = {0, 0};
  SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
  // Only the low byte of `alpha` is used; AC_SRC_ALPHA makes the image's per-pixel alpha count as
  // well.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 0xFF), AC_SRC_ALPHA};
  // A partial update keeps the window where it is: leaving out position and size spares
  // the window manager a move.
  UPDATELAYEREDWINDOWINFO info = {sizeof(info), nullptr, dirty ? nullptr : &position, dirty ? nullptr : &size,
                                  source, &origin, 0, &blend, ULW_ALPHA, dirty};
  return UpdateLayeredWindowIndirect(window, &info) != FALSE;
}

void SkinWindow::PresentImage(const Buffer& image, const RECT* dirty) {
  if (!window_ || !image) return;
  // Layered windows are always presented whole-alpha through UpdateLayeredWindowIndirect.
  if (layered_) {
    UpdateLayered(window_, image.dc(), 255, dirty);
    return;
  }
  HDC dc = GetDC(window_);
  ExcludeChildWindows(dc);
  SIZE size = LogicalSize();
  // Without a dirty rectangle the whole logical size is copied.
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
    // Two points: the child's screen corners become this window's client coordinates.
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
  // During a fade every composition carries the fade source and the current step's alpha.
  if (fading_ && fade_source_) {
    request.fade_source = fade_source_.dc();
    request.alpha = fade_step_alpha_;
  }
  Buffer image = ComposeWith(request);
  PresentImage(image);
}

void SkinWindow::PresentElement(int number) {
  if (!OwnRecord()) return;
  ComposeRequest request;
  request.element = number;
  request.partial = true;
  if (fading_ && fade_source_) {
    request.fade_source = fade_source_.dc();
    request.alpha = fade_step_alpha_;
  }
  RECT window_rect = {};
  GetWindowRect(window_, &window_rect);
  RECT bounds = {0, 0, window_rect.right - window_rect.left, window_rect.bottom - window_rect.top};
  std::optional<RECT> dirty = DirtyRect(request, bounds);
  // A dirty rectangle outside the window presents nothing.
  if (!dirty || IsRectEmpty(&*dirty)) return;
  if (!CacheFits(bounds)) {
    PresentImage(ComposeWith(request));  // composes the whole window
    return;
  }
  // The cache already holds everything outside the dirty rectangle: compose into it.
  composite_.Fill(*dirty, 0);
  BlendLayers(composite_.dc(), request, &*dirty);
  // Only the dirty rectangle is sent to the screen.
  PresentImage(composite_, &*dirty);
}

int SkinWindow::Present(bool rebuild, bool present_only) {
  if (!OwnRecord()) return 0;
  // Present only: layered windows recompose; others are repainted from their cache through
  // WM_PAINT.
  if (present_only && !rebuild) {
    if (layered_) ComposeAndPresent();
    else InvalidateRect(window_, nullptr, FALSE);
  } else if (layered_) {
    // A layered window rebuilds the background and repaints elements without presenting, then
    // composes once.
    Redraw(false, true);
    ComposeAndPresent();
  } else {
    Redraw(true, embedded_);
  }
  // Returns 1 only for a first show without a show effect, after publishing that the window is
  // shown.
  if (first_show_pending_ && show_effect_ == 0) {
    first_show_pending_ = false;
    WriteProperty(window_, window_property::kShown, 1);
    return 1;
  }
  return 0;
}

void SkinWindow::PresentPaint(HWND window) {
  if (!WindowRegistry::Instance().Of(window)) return;
  if (EmbeddedInLayeredParent()) {
    // The parent shows this window inside its own image: renew the cache, ask it to present.
    ComposeWith(ComposeRequest{});
    HWND parent = EmbeddingParent();
    // Sent, so the parent marks itself before the paint is posted; WM_PAINT with 5 leads the
    // parent's OnPaintMessage into PresentPaint.
    SendMessageA(parent, kMsgNeedsRecompose, 0, 0);
    PostMessageA(parent, WM_PAINT, 0, 5);
    return;
  }
  ComposeAndPresent();
}

HWND SkinWindow::EmbeddingParent() const {
  return embedded_ ? reinterpret_cast<HWND>(ReadProperty(window_, window_property::kEmbeddingParent)) : nullptr;
}

bool SkinWindow::EmbeddedInLayeredParent() const {
  HWND parent = EmbeddingParent();
  return parent && ReadProperty(parent, window_property::kLayered) == 1;
}

void SkinWindow::BlendAncestorBackgrounds(HDC dc) {
  // Outermost ancestor first; each one's background (with its own cross-fade) at the
  // offset of this window inside it.
  std::vector<SkinWindow*> ancestors;
  // At most 16 ancestors; each is inserted at the front, so the outermost is blended first and the
  // nearest last.
  for (SkinWindow* ancestor = FromHandle(EmbeddingParent()); ancestor && ancestors.size() < 16;
       ancestor = FromHandle(ancestor->EmbeddingParent()))
    ancestors.insert(ancestors.begin(), ancestor);
  POINT origin = {0, 0};
  ClientToScreen(window_, &origin);
  for (SkinWindow* ancestor : ancestors) {
    POINT ancestor_origin = {0, 0};
    ClientToScreen(ancestor->window_, &ancestor_origin);
    // Offsets come from client origins, so an ancestor above and left of this window gets negative
    // x and y.
    int x = ancestor_origin.x - origin.x, y = ancestor_origin.y - origin.y;
    const Buffer& fade = ancestor->fade_source_;
    // A fading ancestor is drawn as its old image with its new background over it at its published
    // fade alpha.
    if (fade && ReadProperty(ancestor->window_, window_property::kFading) == 1) {
      BlendPixels(dc, x, y, fade.width(), fade.height(), fade.dc(), 0, 0, 255);
      BlendPixels(dc, x, y, ancestor->background_.width(), ancestor->background_.height(),
                  ancestor->background_.dc(), 0, 0,
                  static_cast<int>(ReadProperty(ancestor->window_, window_property::kFadeAlpha)));
    } else if (ancestor->background_) {
      BlendPixels(dc, x, y, ancestor->background_.width(), ancestor->background_.height(),
                  ancestor->background_.dc(), 0, 0);
    }
  }
}

void SkinWindow::PresentFirstPaint(HWND window) {
  if (!WindowRegistry::Instance().Of(window)) return;
  // The first show presents a fresh image whatever the window kind, and marks the show effect as
  // played for top-level windows that have one.
  if (first_show_pending_) {
    if (!embedded_ && show_effect_ >= 1 && !ReadProperty(window, window_property::kShowEffectPlayed))
      WriteProperty(window, window_property::kShowEffectPlayed, 1);
    Redraw(true, false);
    first_show_pending_ = false;
    WriteProperty(window, window_property::kShown, 1);
    return;
  }
  if (!embedded_) {
    Redraw(true, false);
    return;
  }
  HWND parent = reinterpret_cast<HWND>(ReadProperty(window, window_property::kEmbeddingParent));
  // An embedded window waits until its parent has been shown.
  if (parent && !ReadProperty(parent, window_property::kShown)) return;
  ComposeAndPresent();
}

void SkinWindow::OnPaintMessage(HWND window, LPARAM lparam) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  // Without a pending recomposition, non-layered windows repaint from the cache and layered ones
  // draw nothing; BeginPaint and EndPaint still validate the area.
  if (!needs_recompose_) {
    if (!layered_ && dc) CopyCacheTo(dc);
  } else if (lparam == 5) {
    PresentPaint(window);
  } else {
    PresentFirstPaint(window);
  }
  EndPaint(window, &paint);
}

void SkinWindow::ApplyWindowRegion() {
  if (!window_ || layered_) return;
  int corner = 0;
  // Only non-layered windows with a skin or smooth framed corners get a region; all others keep
  // theirs.
  if (HasSkinImage()) corner = Skin().GetCornerSize() - 1;  // the skin's own rounding
  else if (frame_ && smooth_corners_) corner = 5;
  else return;
  SIZE size = LogicalSize();
  HRGN region = CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner, corner);
  // On success the window owns the region; only on failure is it deleted here.
  if (region && !SetWindowRgn(window_, region, TRUE)) DeleteObject(region);  // owned by the window on success
}

// ---------------------------------------------------------------------------------------
// Cross-fade

void SkinWindow::StartFade(int interval_ms) {
  // No fade without a stored source image.
  if (!window_ || !fade_source_) return;
  fading_ = true;
  WriteProperty(window_, window_property::kFading, 1);
  WriteProperty(window_, window_property::kFadeSource, reinterpret_cast<LONG_PTR>(fade_source_.dc()));
  // Both start at 25: the first tick presents at 25.
  fade_alpha_ = fade_step_alpha_ = 25;
  WriteProperty(window_, window_property::kFadeAlpha, fade_alpha_);
  // An interval below 1 is raised to 1 millisecond.
  SetTimer(window_, kFadeTimerId, static_cast<UINT>(std::max(interval_ms, 1)), nullptr);
}

void SkinWindow::FadeStep(int alpha) {
  if (!window_) return;
  // Below 250 the step alpha is used; from 250 on the fade ends and the next composition has no
  // fade source.
  if (alpha < 250) {
    fade_step_alpha_ = alpha;
    WriteProperty(window_, window_property::kFadeAlpha, alpha);
  } else {
    fading_ = false;
    WriteProperty(window_, window_property::kFading, 0);
  }
  // Presented either way, so the last step shows the plain new image.
  ComposeAndPresent();
}

void SkinWindow::OnFadeTimer() {
  if (!fading_ || !fade_source_) {
    KillTimer(window_, kFadeTimerId);  // a tick queued after the fade ended
    return;
  }
  // Ten ticks in all: 25, 50 ... 225 present the fade, and the tenth, at 250, ends it and stops
  // the timer.
  int alpha = fade_alpha_;
  FadeStep(alpha);
  fade_alpha_ += 25;
  if (alpha >= 250) StopFade();
}

void SkinWindow::StopFade() {
  // The properties are cleared only while the window exists; the source buffer and alphas are
  // reset in either case.
  if (window_) {
    KillTimer(window_, kFadeTimerId);
    fading_ = false;
    WriteProperty(window_, window_property::kFading, 0);
    WriteProperty(window_, window_property::kFadeSource, 0);
    WriteProperty(window_, window_property::kFadeAlpha, 0);
  }
  fade_source_ = Buffer();
  fade_alpha_ = fade_step_alpha_ = 0;
}
