#pragma once
// Pictures and drawing surfaces for the drawing-layer tests: PNGs built pixel by pixel,
// 32-bit ARGB bitmaps and 32-bit DIB sections to draw into and read back.
#include <windows.h>

#include <functional>
#include <ostream>

#include "draw/graphics.h"
#include "draw/image.h"

// Readable rectangles in test failures.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const RectF& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

constexpr Argb kMagenta = 0xFFFF00FF;
constexpr Argb kTransparent = 0x00000000;

// A width x height 72-dpi PNG whose pixel (x, y) is colour(x, y).
ByteSet MakePng(int width, int height, const std::function<Argb(int x, int y)>& colour);

// A cleared 32-bit ARGB bitmap with a graphics on it.
class BitmapSurface {
 public:
  BitmapSurface(int width, int height);
  Graphics& graphics() { return graphics_; }
  Argb Pixel(int x, int y);

 private:
  Bitmap bitmap_;
  Graphics graphics_;
};

// A white 32-bit top-down DIB section in a memory DC with a graphics on it.
class DibSurface {
 public:
  DibSurface(int width, int height);
  ~DibSurface();
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;
  Graphics& graphics() { return graphics_; }
  // 0x00RRGGBB of the pixel.
  COLORREF Rgb(int x, int y);
  // Pixels that are not white.
  int InkedPixels();

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  Graphics graphics_;
};
