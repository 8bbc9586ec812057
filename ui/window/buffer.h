#pragma once
// Window-image buffers: a memory DC holding a 32-bit DIB section, and the pixel
// operations the compositor and the background painter need on them.
//
// Pixels are premultiplied ARGB (0xAARRGGBB), the form UpdateLayeredWindow and
// AlphaBlend with AC_SRC_ALPHA expect.
#include <windows.h>

#include <cstdint>

using Argb = std::uint32_t;

// Premultiplied ARGB of a COLORREF (0x00BBGGRR) at the given alpha (taken modulo 256).
Argb PremultipliedArgb(COLORREF colour, int alpha);

class Buffer {
 public:
  Buffer() = default;
  // An all-zero (transparent) buffer; an empty buffer when the size is not positive or
  // the system refuses the DIB section.
  Buffer(int width, int height);
  ~Buffer();
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel at (x, y); 0 outside the buffer.
  Argb PixelAt(int x, int y) const;
  void SetPixel(int x, int y, Argb pixel);
  // Source-over of one premultiplied pixel.
  void BlendPixel(int x, int y, Argb pixel);

  void Clear() { Fill(RECT{0, 0, width_, height_}, 0); }
  // Replaces the pixels of a rectangle (clipped to the buffer).
  void Fill(const RECT& rect, Argb pixel);

  // A copy of this buffer, pixels included.
  Buffer Copy() const;

  // Number of buffers alive in the process: the system's GDI object count is not
  // available everywhere, and tests use this one to find leaks.
  static int LiveCount();

 private:
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_bitmap_ = nullptr;
  Argb* bits_ = nullptr;  // bottom-up rows
  int width_ = 0;
  int height_ = 0;
};

// A GDI region owned by one object.
class Region {
 public:
  Region() = default;
  explicit Region(HRGN region) : region_(region) {}
  ~Region() { if (region_) DeleteObject(region_); }
  Region(Region&& other) noexcept : region_(other.region_) { other.region_ = nullptr; }
  Region& operator=(Region&& other) noexcept;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  static Region Rect(const RECT& rect) { return Region(CreateRectRgnIndirect(&rect)); }
  static Region RoundRect(int left, int top, int right, int bottom, int corner) {
    return Region(CreateRoundRectRgn(left, top, right, bottom, corner, corner));
  }

  HRGN get() const { return region_; }
  explicit operator bool() const { return region_ != nullptr; }
  // this = this (mode) other.
  void Combine(const Region& other, int mode);

 private:
  HRGN region_ = nullptr;
};

// Pixel operations over a region (in buffer coordinates).
void FillRegion(Buffer& buffer, const Region& region, Argb pixel);
void BlendRegion(Buffer& buffer, const Region& region, Argb pixel);
// The one-pixel ring just inside a region's outline.
Region OutlineRing(const Region& shape, int left, int top, int right, int bottom, int corner);

// AlphaBlend with AC_SRC_OVER and a constant alpha (modulo 256): `BlendPixels` honours the
// source's per-pixel alpha, `BlendConstant` uses the constant alpha only. Both respect the
// destination DC's clip region.
bool BlendPixels(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                 int alpha = 255);
bool BlendConstant(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                   int alpha);
