#pragma once
// Window-image buffers: a memory DC holding a 32-bit DIB section, and the pixel
// operations the compositor and the background painter need on them.
//
// Pixels are premultiplied ARGB (0xAARRGGBB), the form UpdateLayeredWindow and
// AlphaBlend with AC_SRC_ALPHA expect.
#include <windows.h>

#include <cstdint>

using BufferPixel = std::uint32_t;

// Premultiplied ARGB of a COLORREF (0x00BBGGRR) at the given alpha (taken modulo 256).
BufferPixel PremultipliedArgb(COLORREF colour, int alpha);

class Buffer {
 public:
  Buffer() = default;
  // An all-zero (transparent) buffer; an empty buffer when the size is not positive or
  // the system refuses the DIB section.
  Buffer(int width, int height);
  // A device-sized buffer whose drawings are given in 96-DPI units: a canvas on it scales
  // by `scale` (device pixels per unit).
  Buffer(int width, int height, float scale);
  // A buffer for `unit_width` x `unit_height` units at `scale`: its pixels cover the units
  // rounded up.
  static Buffer ForUnits(int unit_width, int unit_height, float scale);
  // A buffer whose pixels are left as the system gives them, for one whose every pixel in
  // use is written before it is read (a copy, an effect frame stretched into it). Clearing a
  // new buffer touches all its pages, each a page fault; left alone, a page is faulted in
  // only when something is drawn on it.
  static Buffer ForOverwrite(int width, int height);
  // Makes this buffer all-zero at the given size and scale, as a new one would be. A buffer
  // that already has them is cleared and kept: a new DIB section's pages are each faulted in
  // on their first touch, which costs more than clearing pixels already in memory.
  void Renew(int width, int height, float scale = 1.0f);
  // Renew at the size ForUnits gives.
  void RenewForUnits(int unit_width, int unit_height, float scale);
  ~Buffer();
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Device pixels per unit of what is drawn into the buffer (1 at 96 DPI).
  float scale() const { return scale_; }
  // The size in units: the device size divided by the scale, rounded.
  int UnitWidth() const;
  int UnitHeight() const;

  // The pixel at (x, y); 0 outside the buffer.
  BufferPixel PixelAt(int x, int y) const;
  void SetPixel(int x, int y, BufferPixel pixel);
  // Source-over of one premultiplied pixel.
  void BlendPixel(int x, int y, BufferPixel pixel);

  void Clear() { Fill(RECT{0, 0, width_, height_}, 0); }
  // Replaces the pixels of a rectangle (clipped to the buffer).
  void Fill(const RECT& rect, BufferPixel pixel);

  // The top row of pixels and the distance to the next row down (negative: the rows are
  // stored bottom-up), for drawing libraries that write the pixels directly.
  void* TopRow() const { return bits_ ? bits_ + static_cast<size_t>(height_ - 1) * width_ : nullptr; }
  int RowStride() const { return -width_ * static_cast<int>(sizeof(BufferPixel)); }

  // A copy of this buffer, pixels included.
  Buffer Copy() const;

  // Number of buffers alive in the process: the system's GDI object count is not
  // available everywhere, and tests use this one to find leaks.
  static int LiveCount();

 private:
  struct Uncleared {};
  Buffer(int width, int height, Uncleared);
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_bitmap_ = nullptr;
  BufferPixel* bits_ = nullptr;  // bottom-up rows
  int width_ = 0;
  int height_ = 0;
  float scale_ = 1.0f;
};

// A GDI region (HRGN) owned by one object.
class GdiRegion {
 public:
  GdiRegion() = default;
  explicit GdiRegion(HRGN region) : region_(region) {}
  ~GdiRegion() { if (region_) DeleteObject(region_); }
  GdiRegion(GdiRegion&& other) noexcept : region_(other.region_) { other.region_ = nullptr; }
  GdiRegion& operator=(GdiRegion&& other) noexcept;
  GdiRegion(const GdiRegion&) = delete;
  GdiRegion& operator=(const GdiRegion&) = delete;

  static GdiRegion Rect(const RECT& rect) { return GdiRegion(CreateRectRgnIndirect(&rect)); }
  static GdiRegion RoundRect(int left, int top, int right, int bottom, int corner) {
    return GdiRegion(CreateRoundRectRgn(left, top, right, bottom, corner, corner));
  }

  HRGN get() const { return region_; }
  explicit operator bool() const { return region_ != nullptr; }
  // this = this (mode) other.
  void Combine(const GdiRegion& other, int mode);

 private:
  HRGN region_ = nullptr;
};

// Pixel operations over a region, in the buffer's units (scaled to its pixels).
void FillRegion(Buffer& buffer, const GdiRegion& region, BufferPixel pixel);
void BlendRegion(Buffer& buffer, const GdiRegion& region, BufferPixel pixel);

// AlphaBlend with AC_SRC_OVER and a constant alpha (modulo 256): `BlendPixels` honours the
// source's per-pixel alpha, `BlendConstant` uses the constant alpha only. Both respect the
// destination DC's clip region.
bool BlendPixels(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                 int alpha = 255);
bool BlendConstant(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                   int alpha);
