#pragma once
// Skin pictures embedded in the program at build time (cmake/Embed.cmake).
#include <cstdint>

#include "draw/picture_set.h"
#include "draw/text.h"

extern "C" {
extern const std::uint8_t CheckMarksPng[];
extern const std::uint8_t CheckMarksPng_end[];
extern const std::uint8_t GlowLinePng[];
extern const std::uint8_t GlowLinePng_end[];
}

// The check-box strip: 131 x 16, six 21-pixel cells separated by magenta columns
// (1 large mark, 2 hot box, 3 mark, 4 small mark, 5 normal box, 6 disabled box).
inline ByteView CheckMarksStrip() {
  return {CheckMarksPng, static_cast<std::size_t>(CheckMarksPng_end - CheckMarksPng)};
}

// The glow line of close effect 11: 481 x 7, a white line fading out towards both ends.
inline ByteView GlowLineBytes() { return {GlowLinePng, static_cast<std::size_t>(GlowLinePng_end - GlowLinePng)}; }

QUILLON_DECLARE_PICTURE(CheckMarksPng);
QUILLON_DECLARE_PICTURE(GlowLinePng);

// The check-box strip as drawn for 1x, 1.5x and 2x: the same six cells, each cell and
// the height scaled, one separator column between two cells.
inline const PictureSet& CheckMarkPictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(CheckMarksPng);
  return pictures;
}

// The glow line as drawn for 1x, 1.5x and 2x.
inline const PictureSet& GlowLinePictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(GlowLinePng);
  return pictures;
}
