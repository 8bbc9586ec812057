// One-line text measurement and glowing text.
#include "ui/core/glow_text.h"

#include <algorithm>
#include <vector>

#include "draw/brush.h"
#include "draw/image.h"
#include "draw/path.h"
#include "ui/core/buffer_canvas.h"

namespace {

// The caption's and the glow's text: one line, cut with an ellipsis, near alignment.
constexpr int kNoWrap = 0x1000;

}  // namespace

StringFormat SingleLineFormat() {
  StringFormat format;
  // One line with no wrapping; with the ellipsis trimming, a line too long for its box is cut with
  // an ellipsis.
  format.CreateStringFormat(kNoWrap);
  format.SetStringFormatTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  format.SetStringFormatAlign(Gdiplus::StringAlignmentNear);
  return format;
}


int MeasureTextWidth(const Text& text, const Text& face, int size, int style, float scale) {
  if (text.empty()) return 0;
  Bitmap surface;
  Graphics graphics;
  Font font;
  RectF bounds;
  StringFormat format = SingleLineFormat();
  // Measuring only needs a Graphics, so a 1×1 bitmap gives one; any step that fails makes the
  // width 0.
  if (!surface.CreateBitmap(1, 1) || !graphics.CreateFromImage(surface) ||
      !font.CreateFromFamilyName(face, static_cast<float>(size) * scale, style))
    return 0;
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  // The layout box is far wider than any one line, so measuring never trims the text with the
  // ellipsis.
  if (!graphics.MeasureString(text, font, RectF{0, 0, 10000 * scale, 1000 * scale}, &format, bounds)) return 0;
  // Rounded up in units: at 1.5 a measured width of 151.2 gives 100.8 + 0.999, so 101, while
  // exactly 150 gives 100.999, so 100.
  return static_cast<int>(bounds.width / scale + 0.999f);
}

bool DrawTextIn(Graphics& graphics, const Text& text, const Font& font, Argb colour, const RectF& layout,
                const StringFormat* format) {
  SolidBrush brush;
  // False when the brush cannot be made; otherwise the result of DrawString.
  return brush.CreateSolidFill(colour) && graphics.DrawString(text, font, brush, layout, format);
}


void SetGlowScaling(Graphics& graphics) {
  // Both Graphics of the halo's shrink and grow pass use these settings.
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);                  // 4
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);  // 7
  graphics.SetCompositingQuality(Gdiplus::CompositingQualityAssumeLinear);     // 4
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);                   // 3, not 4 (half)
}

namespace {

// The scale of a target drawn through a plain scaling transform (a scaled window's
// buffer); 1 for any other target.
float TargetScale(Graphics& target) {
  Matrix matrix;
  std::vector<float> elements;
  // The elements are read as m11, m12, m21, m22 and so on: only equal positive diagonal values
  // with zero shear count as a scale, translation is ignored, and a rotated or unevenly stretched
  // transform gives 1.
  if (!matrix.CreateMatrix() || !target.GetTransform(matrix) || !matrix.GetMatrixElements(elements) ||
      elements.size() < 4 || elements[0] <= 0.0f || elements[0] != elements[3] || elements[1] != 0.0f ||
      elements[2] != 0.0f)
    return 1.0f;
  return elements[0];
}

}  // namespace

void DrawGlowText(Graphics& target, const Text& text, const RectF& layout, COLORREF text_colour,
                  COLORREF glow_colour, int blur_factor, const Text& font_name, int size, int style,
                  const StringFormat* format) {
  // The layout's size is truncated to whole units and made at least 1, so a layout 0.5 wide is
  // drawn 1 wide.
  int width = std::max(1, static_cast<int>(layout.width)), height = std::max(1, static_cast<int>(layout.height));
  int blur = std::max(blur_factor, 1);
  Font font;
  // The font is made at its unit size, because the target's transform or the glow bitmap's own
  // transform scales it.
  if (text.empty() || !font.CreateFromFamilyName(font_name, static_cast<float>(size), style)) return;
  // The halo is drawn at the target's own scale: text laid out at another size breaks its
  // lines elsewhere, and the halo would drift away from the text it surrounds.
  const float scale = TargetScale(target);
  // Bitmap sizes are rounded to the nearest pixel: 100 units at 1.5 give 150.
  const int pixels_wide = std::max(1, static_cast<int>(width * scale + 0.5f));
  const int pixels_high = std::max(1, static_cast<int>(height * scale + 0.5f));
  // The text in the glow colour, scaled down and up again: a soft halo.
  Bitmap glow, small;
  Graphics on_glow, on_small;
  // The small bitmap is the glow divided by the blur factor, at least 1 pixel each way: 150 / 4
  // gives 37.
  if (!glow.CreateBitmap(pixels_wide, pixels_high) || !on_glow.CreateFromImage(glow) ||
      !small.CreateBitmap(std::max(1, pixels_wide / blur), std::max(1, pixels_high / blur)) ||
      !on_small.CreateFromImage(small))
    return;
  on_glow.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  if (scale != 1.0f) on_glow.ScaleTransform(scale, scale);
  // The text is laid out in units through the transform, so its lines break where the target
  // breaks them.
  DrawTextIn(on_glow, text, font, ColorToArgb(glow_colour, 254), RectF{0, 0, layout.width, layout.height}, format);
  // The transform is reset so that the shrink and grow below work in pixels.
  if (scale != 1.0f) on_glow.ResetTransform();
  for (Graphics* scaler : {&on_small, &on_glow}) SetGlowScaling(*scaler);
  // Shrinking into the small bitmap and stretching back into the cleared glow bitmap is what blurs
  // the text into a halo.
  on_small.DrawImageRectI(glow, 0, 0, small.GetImageWidth(), small.GetImageHeight());
  on_glow.Clear(0);
  on_glow.DrawImageRectI(small, 0, 0, pixels_wide, pixels_high);
  on_glow.Delete();
  // Drawn at the unit size, the target's own transform maps the glow back to about its pixel size.
  target.DrawImageRectI(glow, static_cast<int>(layout.x), static_cast<int>(layout.y), width, height);
  // A sharper ring in the glow colour, then the text itself.
  static const PointF kHaloOffsets[] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
  for (PointF offset : kHaloOffsets)
    DrawTextIn(target, text, font, ColorToArgb(glow_colour, 100),
               RectF{layout.x + offset.x, layout.y + offset.y, layout.width, layout.height}, format);
  // The text goes on last, at (1, 1) in the middle of the ring, so it sits over both the halo and
  // the ring.
  DrawTextIn(target, text, font, ColorToArgb(text_colour, 254),
             RectF{layout.x + 1, layout.y + 1, layout.width, layout.height}, format);
}

void DrawGlowText(Buffer& target, const Text& text, const RECT& layout, COLORREF text_colour, COLORREF glow_colour,
                  int blur_factor, const Text& font_name, int size, int style, const StringFormat* format) {
  BufferCanvas canvas(target);
  // Nothing is drawn when the buffer gives no canvas, or (below) when the rectangle is empty or
  // inverted.
  if (!canvas.ready()) return;
  canvas.graphics().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  RectF box{static_cast<float>(layout.left), static_cast<float>(layout.top),
            static_cast<float>(layout.right - layout.left), static_cast<float>(layout.bottom - layout.top)};
  if (box.width <= 0 || box.height <= 0) return;
  DrawGlowText(canvas.graphics(), text, box, text_colour, glow_colour, blur_factor, font_name, size, style, format);
}
