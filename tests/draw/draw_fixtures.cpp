/*
 * Gives the drawing tests GDI+, started once before any test through a global environment, and
 * ways to make pictures and read pixels back. MakePng fills a bitmap pixel by pixel and encodes it
 * as PNG; BitmapSurface draws into a 32-bit ARGB bitmap; DibSurface draws through a memory DC into
 * a white top-down DIB section whose bits it reads directly. Each reader flushes pending drawing
 * before it looks at a pixel.
 */
#include "tests/draw/draw_fixtures.h"

#include <gtest/gtest.h>

#include "draw/gdiplus_api.h"

namespace {

// GDI+ runs for the whole test program, as it does for the installer.
class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_NE(EnsureGdiplusStarted(), 0u); }
};

// Registered during static initialisation, so it exists before the tests run; gtest takes
// ownership of the environment.
const auto* const kGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

}  // namespace

ByteSet MakePng(int width, int height, const std::function<Argb(int x, int y)>& colour) {
  Bitmap bitmap;
  EXPECT_TRUE(bitmap.CreateBitmap(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.BitmapSetPixel(x, y, colour(x, y));
  }
  // Not the screen's 96 dpi: a picture drawn at its DPI instead of its pixel size shows.
  EXPECT_TRUE(bitmap.BitmapSetResolution(72, 72));
  ByteSet png = bitmap.SaveImageToStream(kImageFormatPng);
  EXPECT_FALSE(png.empty());
  return png;
}

BitmapSurface::BitmapSurface(int width, int height) {
  EXPECT_TRUE(bitmap_.CreateBitmap(width, height));
  EXPECT_TRUE(graphics_.CreateFromImage(bitmap_));
}

Argb BitmapSurface::Pixel(int x, int y) {
  // Queued GDI+ drawing must finish before the bitmap's pixel is read, or it may still be missing.
  graphics_.Flush(Gdiplus::FlushIntentionSync);
  return bitmap_.BitmapGetPixel(x, y);
}

DibSurface::DibSurface(int width, int height) : width_(width), height_(height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes row y start at bits_[y × width], which Rgb relies on.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<std::uint32_t*>(bits);
  old_bitmap_ = SelectObject(dc_, bitmap_);
  for (int i = 0; i < width * height; ++i) bits_[i] = 0x00FFFFFF;
  EXPECT_TRUE(graphics_.CreateFromHdc(dc_));
}

DibSurface::~DibSurface() {
  graphics_.Delete();
  // The graphics goes before the DC it draws on, and the first bitmap is reselected so the DIB is
  // no longer selected when it is deleted.
  SelectObject(dc_, old_bitmap_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF DibSurface::Rgb(int x, int y) {
  graphics_.Flush(Gdiplus::FlushIntentionSync);
  // GdiFlush makes GDI's batched writes land in the bits before they are read.
  GdiFlush();
  return bits_[y * width_ + x] & 0x00FFFFFF;
}

int DibSurface::InkedPixels() {
  int inked = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) inked += Rgb(x, y) != 0x00FFFFFF;
  }
  return inked;
}
