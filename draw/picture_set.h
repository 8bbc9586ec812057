#pragma once
// A built-in picture drawn for several display scales (1x for 96 DPI, 1.5x, 2x), and the
// drawing of such a picture into rectangles given in 96-DPI units.
//
// Callers think in 96-DPI units; the graphics they draw on maps units onto device pixels
// with its world transform (scaled by the window's scale). A variant drawn for that scale
// covers its destination pixel for pixel; between variants the larger one is scaled down
// with high-quality filtering, never a smaller one stretched up.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "draw/drawing_object.h"
#include "draw/text.h"

class Graphics;
class Bitmap;
class Image;

// One drawing of a picture: the PNG bytes (stored constants) and the scale they were
// drawn for (device pixels per 96-DPI unit).
struct PictureVariant {
  float scale = 1.0f;
  ByteView bytes;

  ByteSet Copy() const { return ByteSet(bytes.data, bytes.data + bytes.size); }
};

class PictureSet {
 public:
  PictureSet() = default;
  // The variants in any order; ones without bytes or with a scale below 1 are left out.
  PictureSet(std::initializer_list<PictureVariant> variants);

  void Add(const PictureVariant& variant);
  bool Empty() const { return variants_.empty(); }
  int Count() const { return static_cast<int>(variants_.size()); }

  // The variant to draw on a display of `scale`: the smallest drawn at or above it, else
  // the largest there is. nullptr when the set is empty.
  const PictureVariant* Pick(float scale) const;
  // The 96-DPI variant (the smallest); nullptr when the set is empty.
  const PictureVariant* Base() const { return variants_.empty() ? nullptr : &variants_.front(); }

 private:
  std::vector<PictureVariant> variants_;  // by rising scale
};

// The length in 96-DPI units of `pixels` of a picture drawn for `picture_scale`. The
// generators make a variant round(length x scale) pixels long, so this gives back the
// 96-DPI length exactly.
int UnitsOf(int pixels, float picture_scale);

// Draws `source` (in the picture's own pixels) into `destination` (in 96-DPI units; the
// graphics' world transform maps units onto device pixels). A picture drawn for the
// transform's scale is copied pixel for pixel; a larger one is scaled down with
// high-quality filtering. The graphics' interpolation mode is restored afterwards.
bool DrawPictureRect(Graphics& graphics, Image& picture, const RectF& destination, const RectF& source,
                     float picture_scale);
// The horizontal scale of the graphics' world transform: device pixels per unit drawn.
float DeviceScaleOf(Graphics& graphics);

// Decodes the drawing of `set` for a display of `scale` into `bitmap`; returns the scale
// it was drawn for, 0 when the set is empty or the drawing does not decode.
float LoadPictureFor(const PictureSet& set, float scale, Bitmap& bitmap);
// Draws the whole of `image`, drawn for `picture_scale`, into (x, y, width, height) units;
// a 96-DPI picture exactly as DrawImageRectI draws it.
bool DrawWholePicture(Graphics& graphics, Image& image, int x, int y, int width, int height, float picture_scale);

// Pictures embedded at build time with their drawings for 1.5 and 2 times 96 DPI
// (quillon_embed_picture in cmake/Embed.cmake): SYMBOL, SYMBOL_150 and SYMBOL_200.
inline ByteView EmbeddedView(const std::uint8_t* begin, const std::uint8_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}
#define QUILLON_DECLARE_PICTURE(symbol)                                                  \
  extern "C" const std::uint8_t symbol[], symbol##_end[], symbol##_150[], symbol##_150_end[], \
      symbol##_200[], symbol##_200_end[]
#define QUILLON_PICTURE_SET(symbol)                                                     \
  PictureSet({{1.0f, EmbeddedView(symbol, symbol##_end)},                               \
              {1.5f, EmbeddedView(symbol##_150, symbol##_150_end)},                     \
              {2.0f, EmbeddedView(symbol##_200, symbol##_200_end)}})
