#pragma once
// The product logo, embedded at build time: 68 x 78, the page's logo and the caption icon,
// also drawn for 1.5x and 2x displays.
#include <cstdint>

#include "draw/picture_set.h"
#include "draw/text.h"

extern "C" {
extern const std::uint8_t LogoPng[], LogoPng_end[];
}

inline ByteSet LogoPicture() { return ByteSet(LogoPng, LogoPng_end); }

QUILLON_DECLARE_PICTURE(LogoPng);
inline const PictureSet& LogoPictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(LogoPng);
  return pictures;
}
