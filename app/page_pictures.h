#pragma once
// The product logo, embedded at build time: 68 x 78, the page's logo and the caption icon.
#include <cstdint>

#include "draw/text.h"

extern "C" {
extern const std::uint8_t LogoPng[], LogoPng_end[];
}

inline ByteSet LogoPicture() { return ByteSet(LogoPng, LogoPng_end); }
