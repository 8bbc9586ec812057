#pragma once
// Skin pictures embedded in the program at build time (cmake/Assets.cmake).
#include <cstdint>

#include "draw/text.h"

extern "C" {
extern const std::uint8_t CheckMarksPng[];
extern const std::uint8_t CheckMarksPng_end[];
}

// The check-box strip: 131 x 16, six 21-pixel cells separated by magenta columns
// (1 large mark, 2 hot box, 3 mark, 4 small mark, 5 normal box, 6 disabled box).
inline ByteView CheckMarksStrip() {
  return {CheckMarksPng, static_cast<std::size_t>(CheckMarksPng_end - CheckMarksPng)};
}
