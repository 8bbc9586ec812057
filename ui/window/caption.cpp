// The caption text: its layout beside the icon, the strip of background it covers (so a
// caption change restores what the old text painted), and its drawing with or without glow.
// It draws into the background buffer only and presents only through PresentPaint.
#include <algorithm>

#include "draw/font.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/core/glow_text.h"
#include "ui/window/skin_window.h"

int SkinWindow::LayoutCaption() {
  SIZE size = UnitSize();
  int m = std::max(frame_.width, 3);
  caption_place_.rect.left = m + (icon_.empty() ? 3 : 23);
  caption_place_.rect.top = m + 3;
  caption_place_.rect.right = caption_place_.rect.left + MeasureTextWidth(GetText().value_or(""), caption_.font, caption_.size,
                                                              caption_.style, Scale());
  if (caption_place_.rect.right - caption_place_.rect.left > size.cx - 100 && size.cx > 100)
    caption_place_.rect.right = size.cx - 100;
  caption_place_.rect.bottom = caption_place_.rect.top + caption_.size + 3;
  return caption_place_.rect.bottom;
}

RECT SkinWindow::CaptionLayout() {
  SIZE size = UnitSize();
  int width = MeasureTextWidth(GetText().value_or(""), caption_.font, caption_.size, caption_.style, Scale());
  if (size.cx > 100) width = std::min<int>(width, size.cx - 100);
  int top = caption_place_.rect.top - (caption_.font == "微软雅黑" ? 3 : 0);
  return RECT{caption_place_.rect.left, top, caption_place_.rect.left + width, top + caption_.size + 6};
}

RECT SkinWindow::CaptionPaintRect() {
  RECT layout = CaptionLayout(), paint;
  layout.right += 2;  // the glow's halo reaches two pixels past the text
  layout.bottom += 2;
  UnionRect(&paint, &layout, &caption_place_.rect);
  return paint;
}

void SkinWindow::StoreCaptionStrip() {
  RECT& strip_rect = caption_place_.strip_rect;
  strip_rect = CaptionPaintRect();
  RECT device = ToDevice(strip_rect, Scale());  // the strip keeps the background's pixels
  caption_place_.strip = Buffer(device.right - device.left, device.bottom - device.top);
  Buffer& strip = caption_place_.strip;
  if (strip)
    BlendPixels(strip.dc(), 0, 0, strip.width(), strip.height(), background_.buffer.dc(), device.left, device.top);
}

void SkinWindow::RedrawCaption() {
  if (!window_ || !caption_.shown || !background_.buffer) return;
  // The background under the old text comes back from the strip. Text that would reach
  // past the strip needs the whole background rebuilt.
  LayoutCaption();
  RECT needed = CaptionPaintRect(), covered;
  UnionRect(&covered, &needed, &caption_place_.strip_rect);
  if (!caption_place_.strip || !EqualRect(&covered, &caption_place_.strip_rect)) {
    Redraw();
    return;
  }
  RECT strip = ToDevice(caption_place_.strip_rect, Scale());
  background_.buffer.Fill(strip, 0);
  BlendPixels(background_.buffer.dc(), strip.left, strip.top, caption_place_.strip.width(),
              caption_place_.strip.height(), caption_place_.strip.dc(), 0, 0);
  DrawCaptionText();
  PresentPaint(window_);
}

void SkinWindow::DrawCaptionText() {
  if (!window_ || !caption_.shown || !background_.buffer) return;
  Text text = GetText().value_or("");
  RECT layout = CaptionLayout();
  StringFormat format = SingleLineFormat();
  if (caption_.glow) {
    DrawGlowText(background_.buffer, text, layout, caption_.colour, caption_.glow_colour, 4, caption_.font,
                 caption_.size, caption_.style, &format);
    return;
  }
  BufferCanvas canvas(background_.buffer);
  Font font;
  if (!canvas.ready() || !font.CreateFromFamilyName(caption_.font, static_cast<float>(caption_.size), caption_.style))
    return;
  canvas.graphics().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  RectF box{static_cast<float>(layout.left), static_cast<float>(layout.top),
            static_cast<float>(layout.right - layout.left), static_cast<float>(layout.bottom - layout.top)};
  DrawTextIn(canvas.graphics(), text, font, ColorToArgb(caption_.colour, 254), box, &format);
}
