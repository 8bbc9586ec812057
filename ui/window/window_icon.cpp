// The window icon: decoding an icon file's entry nearest the drawn size, and drawing the
// icon (icon file or any picture) into the background beside the caption. Every HICON it
// makes is destroyed on the path that made it.
#include <algorithm>

#include "draw/image.h"
#include "draw/picture_set.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/window/skin_window.h"

namespace {

std::uint32_t ReadLittleEndian(const ByteSet& bytes, size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

// An HICON of about 17 x 17 from an icon file: the entry nearest that size. The caller
// destroys it.
HICON DecodeIcon(const ByteSet& picture) {
  constexpr int kIconSize = 17;
  if (picture.size() < 6) return nullptr;
  auto* bytes = const_cast<PBYTE>(picture.data());
  size_t count = ReadLittleEndian(picture, 4, 2), best = count;
  int best_distance = 1 << 30;
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= picture.size(); ++i) {
    size_t entry = 6 + 16 * i;
    int width = picture[entry] ? picture[entry] : 256;
    std::uint32_t size = ReadLittleEndian(picture, entry + 8, 4), offset = ReadLittleEndian(picture, entry + 12, 4);
    if (offset > picture.size() || size > picture.size() - offset || size == 0) continue;  // a lying directory
    int distance = width >= kIconSize ? width - kIconSize : 1000 + kIconSize - width;  // prefer scaling down
    if (distance < best_distance) best = i, best_distance = distance;
  }
  if (best == count) return nullptr;
  size_t entry = 6 + 16 * best;
  return CreateIconFromResourceEx(bytes + ReadLittleEndian(picture, entry + 12, 4), ReadLittleEndian(picture, entry + 8, 4),
                                  TRUE, 0x00030000, kIconSize, kIconSize, 0);
}

}  // namespace

void SkinWindow::DrawIcon(Buffer& target) {
  if (icon_.empty()) return;
  constexpr int kIconSize = 17;
  int x = frame_.width + 3;
  int y = caption_place_.rect.top + (caption_place_.rect.bottom - caption_place_.rect.top - kIconSize) / 2 - (caption_.glow ? 0 : 1);
  if (icon_pictures_) {  // a built-in picture: the drawing for the window's scale
    Bitmap built_in;
    if (LoadPictureFor(*icon_pictures_, ScaleOf(window_), built_in) > 0.0f)
      DrawPictureAt(target, built_in, x, y, kIconSize, kIconSize);
    return;
  }
  Image picture;
  if (!picture.LoadImageFromStream(icon_)) return;
  if (picture.GetImageRawFormat() != kImageFormatIcon) {
    DrawPictureAt(target, picture, x, y, kIconSize, kIconSize);
    return;
  }
  HICON icon = DecodeIcon(icon_);
  if (!icon) return;
  // Drawn on its own buffer over black and over white: the difference gives its alpha. The
  // icon is drawn at the device size, so the system picks its sharpest image for it.
  const int size = ToDevice(kIconSize, target.scale());
  x = ToDevice(x, target.scale()), y = ToDevice(y, target.scale());
  Buffer on_black(size, size), on_white(size, size);
  if (on_black && on_white) {
    on_white.Fill(RECT{0, 0, size, size}, 0xFFFFFFFF);
    DrawIconEx(on_black.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    DrawIconEx(on_white.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    for (int row = 0; row < size; ++row)
      for (int column = 0; column < size; ++column) {
        BufferPixel black = on_black.PixelAt(column, row), white = on_white.PixelAt(column, row);
        int alpha = 255 - (static_cast<int>((white >> 8) & 0xFF) - static_cast<int>((black >> 8) & 0xFF));
        alpha = std::clamp(alpha, 0, 255);
        if (alpha > 0)
          target.BlendPixel(x + column, y + row, (static_cast<BufferPixel>(alpha) << 24) | (black & 0xFFFFFF));
      }
  }
  DestroyIcon(icon);  // every path that made it frees it
}
