// Buffers and their pixel operations: whole rows, source-over blends, regions, AlphaBlend.
#include "ui/core/buffer.h"

#include "ui/core/display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Counts buffers that hold a DC: it is raised only when construction gets both a DIB section and a
// DC, and lowered only by Release of such a buffer.
int g_live_buffers = 0;

// Premultiplied source-over on each byte: source + destination * (255 - source alpha) / 255,
// rounded and capped at 255. Example: 0x80404040 over 0xFF808080 keeps 127/255 of the destination,
// so red is 0x40 + 64 = 0x80 and alpha is 128 + 127 = 255, giving 0xFF808080.
BufferPixel SourceOver(BufferPixel destination, BufferPixel source) {
  unsigned source_alpha = source >> 24;
  if (source_alpha == 255) return source;
  // Only a wholly zero source is skipped; a zero alpha with nonzero colour bytes still adds its
  // colour.
  if (source_alpha == 0 && source == 0) return destination;
  unsigned keep = 255 - source_alpha;
  BufferPixel result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    unsigned channel = ((source >> shift) & 0xFF) + (((destination >> shift) & 0xFF) * keep + 127) / 255;
    result |= std::min(channel, 255u) << shift;
  }
  return result;
}

template <class PixelOperation>
void ForEachRegionPixel(Buffer& buffer, const GdiRegion& region, PixelOperation operation) {
  if (!buffer || !region) return;
  // The first call asks for the size of the region data and the second fills it; the rectangles
  // follow the header in data->Buffer.
  DWORD size = GetRegionData(region.get(), 0, nullptr);
  if (size == 0) return;
  std::vector<char> storage(size);
  auto* data = reinterpret_cast<RGNDATA*>(storage.data());
  if (GetRegionData(region.get(), size, data) == 0) return;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    // Each rectangle is cut to the buffer, so parts past its edges or at negative coordinates are
    // never visited.
    int top = std::max<int>(rects[i].top, 0), bottom = std::min<int>(rects[i].bottom, buffer.height());
    int left = std::max<int>(rects[i].left, 0), right = std::min<int>(rects[i].right, buffer.width());
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) operation(x, y);
  }
}

}  // namespace

BufferPixel PremultipliedArgb(COLORREF colour, int alpha) {
  // The mask takes alpha modulo 256, and each channel is scaled by it with rounding: red 255 at
  // alpha 128 gives (255 * 128 + 127) / 255 = 128, so the result is 0x80800000.
  unsigned a = static_cast<unsigned>(alpha) & 0xFF;
  auto scale = [a](unsigned channel) { return (channel * a + 127) / 255; };
  unsigned red = scale(GetRValue(colour)), green = scale(GetGValue(colour)), blue = scale(GetBValue(colour));
  return (a << 24) | (red << 16) | (green << 8) | blue;
}

Buffer::Buffer(int width, int height) : Buffer(width, height, Uncleared{}) {
  if (bits_) std::memset(bits_, 0, static_cast<size_t>(width) * height * sizeof(BufferPixel));
}

Buffer Buffer::ForOverwrite(int width, int height) { return Buffer(width, height, Uncleared{}); }

Buffer::Buffer(int width, int height, Uncleared) {
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A positive height makes a bottom-up DIB: row y of the image sits at row height - 1 - y in
  // memory, which is how PixelAt, SetPixel and Fill index it.
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return;
  }
  dc_ = dc;
  bitmap_ = bitmap;
  // The DC's original bitmap is kept so that Release can select it back before the DIB section is
  // deleted.
  previous_bitmap_ = SelectObject(dc, bitmap);
  bits_ = static_cast<BufferPixel*>(bits);
  width_ = width;
  height_ = height;
  ++g_live_buffers;
}

Buffer::Buffer(int width, int height, float scale) : Buffer(width, height) {
  // The scale is kept only for a real buffer and a positive value; otherwise it stays 1.
  if (dc_ && scale > 0.0f) scale_ = scale;
}

namespace {

bool IsUnitScale(float scale) { return scale == 1.0f || scale <= 0.0f; }

// Device pixels covering `units` at `scale`, rounded up.
int UnitsToDevice(int units, float scale) {
  // The 0.01 absorbs float error: 1.1f is slightly above 1.1, so 100 units would give 110.0000024,
  // which would round up to 111 without it. At 1.25, 101 units give 126.24, which rounds up to
  // 127.
  return IsUnitScale(scale) ? units : static_cast<int>(std::ceil(units * static_cast<double>(scale) - 0.01));
}

}  // namespace

Buffer Buffer::ForUnits(int unit_width, int unit_height, float scale) {
  Buffer buffer;
  buffer.RenewForUnits(unit_width, unit_height, scale);
  return buffer;
}

void Buffer::Renew(int width, int height, float scale) {
  float kept_scale = scale > 0.0f ? scale : 1.0f;  // what the constructor keeps
  // kept_scale mirrors what the constructor would store, so a buffer of the same size and scale is
  // only cleared in place.
  if (dc_ && width == width_ && height == height_ && kept_scale == scale_) {
    Clear();
    return;
  }
  *this = Buffer(width, height, scale);
}

void Buffer::RenewForUnits(int unit_width, int unit_height, float scale) {
  Renew(UnitsToDevice(unit_width, scale), UnitsToDevice(unit_height, scale), IsUnitScale(scale) ? 1.0f : scale);
}

int Buffer::UnitWidth() const {
  // Rounding need not give back the units asked for: 101 units at 1.25 make 127 pixels, and 127 /
  // 1.25 = 101.6 rounds to 102.
  return scale_ == 1.0f ? width_ : static_cast<int>(std::lround(width_ / static_cast<double>(scale_)));
}

int Buffer::UnitHeight() const {
  return scale_ == 1.0f ? height_ : static_cast<int>(std::lround(height_ / static_cast<double>(scale_)));
}

Buffer::~Buffer() { Release(); }

// The members start empty, so the move assignment's Release does nothing and the swaps leave
// `other` empty.
Buffer::Buffer(Buffer&& other) noexcept { *this = std::move(other); }

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    Release();
    std::swap(dc_, other.dc_);
    std::swap(bitmap_, other.bitmap_);
    std::swap(previous_bitmap_, other.previous_bitmap_);
    std::swap(bits_, other.bits_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(scale_, other.scale_);
  }
  return *this;
}

void Buffer::Release() {
  if (!dc_) return;
  GdiFlush();
  // A bitmap still selected into a DC cannot be deleted, so the original bitmap is put back first.
  SelectObject(dc_, previous_bitmap_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);  // the DIB section goes with the DC, not after it
  dc_ = nullptr;
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
  scale_ = 1.0f;
  --g_live_buffers;
}

BufferPixel Buffer::PixelAt(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // GdiFlush makes GDI drawing that is batched on the DC reach the pixels before they are read
  // directly.
  GdiFlush();
  return bits_[static_cast<size_t>(height_ - 1 - y) * width_ + x];
}

void Buffer::SetPixel(int x, int y, BufferPixel pixel) {
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // No flush here; FillRegion and BlendRegion flush once before their loops.
  bits_[static_cast<size_t>(height_ - 1 - y) * width_ + x] = pixel;
}

void Buffer::BlendPixel(int x, int y, BufferPixel pixel) { SetPixel(x, y, SourceOver(PixelAt(x, y), pixel)); }

void Buffer::Fill(const RECT& rect, BufferPixel pixel) {
  // The rectangle is clipped on all sides, so an empty or outside rectangle, or an empty buffer,
  // changes nothing.
  int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, width_);
  if (!bits_ || left >= right) return;
  GdiFlush();
  for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, height_); ++y) {
    BufferPixel* row = bits_ + static_cast<size_t>(height_ - 1 - y) * width_;
    std::fill(row + left, row + right, pixel);
  }
}

Buffer Buffer::Copy() const {
  // ForOverwrite is enough because memcpy writes every pixel; an empty source gives an empty copy.
  Buffer copy = ForOverwrite(width_, height_);
  if (copy) {
    copy.scale_ = scale_;
    GdiFlush();
    std::memcpy(copy.bits_, bits_, static_cast<size_t>(width_) * height_ * sizeof(BufferPixel));
  }
  return copy;
}

int Buffer::LiveCount() { return g_live_buffers; }

GdiRegion& GdiRegion::operator=(GdiRegion&& other) noexcept {
  if (this != &other) {
    // The region held before is deleted, and the source is left empty so that only one object owns
    // the handle.
    if (region_) DeleteObject(region_);
    region_ = other.region_;
    other.region_ = nullptr;
  }
  return *this;
}

void GdiRegion::Combine(const GdiRegion& other, int mode) {
  if (region_ && other.region_) CombineRgn(region_, region_, other.region_, mode);
}

void FillRegion(Buffer& buffer, const GdiRegion& units, BufferPixel pixel) {
  GdiFlush();
  // At scale 1 the unit region is used directly; otherwise it is converted with ToDevice, and when
  // that gives no region the unit region is used as is.
  GdiRegion region = buffer.scale() == 1.0f ? GdiRegion() : ToDevice(units, buffer.scale());
  ForEachRegionPixel(buffer, region ? region : units, [&](int x, int y) { buffer.SetPixel(x, y, pixel); });
}

void BlendRegion(Buffer& buffer, const GdiRegion& units, BufferPixel pixel) {
  GdiFlush();
  GdiRegion region = buffer.scale() == 1.0f ? GdiRegion() : ToDevice(units, buffer.scale());
  ForEachRegionPixel(buffer, region ? region : units, [&](int x, int y) { buffer.BlendPixel(x, y, pixel); });
}

namespace {

bool Blend(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y, int alpha,
           BYTE format) {
  if (!target || !source || width <= 0 || height <= 0) return false;
  // The source is copied at the destination's size, so nothing is stretched; the constant alpha
  // keeps only its low byte.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 0xFF), format};
  return GdiAlphaBlend(target, x, y, width, height, source, source_x, source_y, width, height, blend) != FALSE;
}

}  // namespace

bool BlendPixels(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                 int alpha) {
  return Blend(target, x, y, width, height, source, source_x, source_y, alpha, AC_SRC_ALPHA);
}

bool BlendConstant(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                   int alpha) {
  return Blend(target, x, y, width, height, source, source_x, source_y, alpha, 0);
}
