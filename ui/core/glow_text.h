#pragma once
// Text drawn by the toolkit: one-line text measurement, and glowing text (a blurred halo in
// a glow colour under the text), shared by the window caption and the labels.
//
// Draws into a GDI+ Graphics or a window-image buffer; it never knows a window.
#include <windows.h>

#include "draw/font.h"
#include "draw/graphics.h"
#include "draw/text.h"
#include "ui/core/buffer.h"

// One line, cut with an ellipsis, near alignment: the caption's format and the glow's.
StringFormat SingleLineFormat();
// Width of one line of text in pixels (96-DPI units); 0 for empty text or a font that cannot
// be made. At a `scale` above 1 the text is measured as it will be drawn, in device pixels
// with the glyphs fitted to that grid, and the width comes back in units, rounded up: fitted
// glyphs are not exactly `scale` times as wide, and a width measured at 1 would cut the
// last character off.
int MeasureTextWidth(const Text& text, const Text& face, int size, int style, float scale = 1.0f);
// Text in one solid colour.
bool DrawTextIn(Graphics& graphics, const Text& text, const Font& font, Argb colour, const RectF& layout,
                const StringFormat* format);
// How the glow's halo is scaled down and up again: anti-aliased, high-quality bicubic,
// compositing quality 4 and pixel offset mode 3 (pixel centres on whole coordinates).
void SetGlowScaling(Graphics& graphics);
// Glowing text: a blurred halo in the glow colour under the text. The blur factor and the
// scaled sizes are at least 1.
void DrawGlowText(Graphics& target, const Text& text, const RectF& layout, COLORREF text_colour,
                  COLORREF glow_colour, int blur_factor = 4, const Text& font_name = "宋体", int size = 12,
                  int style = 0, const StringFormat* format = nullptr);
void DrawGlowText(Buffer& target, const Text& text, const RECT& layout, COLORREF text_colour,
                  COLORREF glow_colour, int blur_factor = 4, const Text& font_name = "宋体", int size = 12,
                  int style = 0, const StringFormat* format = nullptr);
