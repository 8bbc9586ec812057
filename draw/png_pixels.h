#pragma once
// Plain PNGs decoded without an image codec: 8 bits per sample, true colour with or without
// alpha, or a palette (with its transparency), not interlaced, no colour-space chunks. The
// toolkit's own pictures are all of this kind; decoding them here keeps the system's image
// codecs (under Wine a set of DLLs that take longer to load than the pictures take to draw)
// out of the program's start. Anything else goes to GDI+ as before.
#include <optional>
#include <vector>

#include "draw/image.h"

struct PicturePixels {
  int width = 0;
  int height = 0;
  float dpi_x = 96.0f, dpi_y = 96.0f;  // from pHYs when it gives metres, else the screen's 96
  std::vector<Argb> pixels;            // straight ARGB, rows top first
};

// The pixels of a plain PNG; nothing for bytes that are not one (or are damaged).
std::optional<PicturePixels> DecodePlainPng(const ByteSet& png);

// The pixels of any picture: a plain PNG decoded here, anything else by GDI+; nothing when
// neither can decode it.
std::optional<PicturePixels> ReadPicturePixels(const ByteSet& png);

// `bitmap` holds the picture `png`: decoded here when it is a plain PNG (a 32-bit ARGB bitmap
// of the same pixels and resolution GDI+ would give), by GDI+ otherwise.
bool LoadPicture(const ByteSet& png, Bitmap& bitmap);
