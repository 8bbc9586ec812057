#pragma once
// The message box's own pictures, embedded at build time (assets/make_page_pictures.py).
#include <cstdint>

#include "draw/picture_set.h"
#include "draw/text.h"

extern "C" {
extern const std::uint8_t MsgBoxSkinPng[], MsgBoxSkinPng_end[];
extern const std::uint8_t MsgBoxButtonPng[], MsgBoxButtonPng_end[];
extern const std::uint8_t MsgBoxClosePng[], MsgBoxClosePng_end[];
extern const std::uint8_t MsgBoxIconsPng[], MsgBoxIconsPng_end[];
}

inline ByteSet EmbeddedBytes(const std::uint8_t* begin, const std::uint8_t* end) { return ByteSet(begin, end); }

// 295 x 130: the box's background, a nine-slice picture.
inline ByteSet BoxSkinPicture() { return EmbeddedBytes(MsgBoxSkinPng, MsgBoxSkinPng_end); }
// 41 x 24: button cells normal, hot, pressed, separated by 0x7F007F columns.
inline ByteSet BoxButtonStrip() { return EmbeddedBytes(MsgBoxButtonPng, MsgBoxButtonPng_end); }
// 146 x 22: close-button cells normal, hot, pressed, separated by 0x7F007F columns.
inline ByteSet BoxCloseStrip() { return EmbeddedBytes(MsgBoxClosePng, MsgBoxClosePng_end); }
// 191 x 57: icon cells question, information, exclamation, clock, separated by magenta.
inline ByteSet BoxIconStrip() { return EmbeddedBytes(MsgBoxIconsPng, MsgBoxIconsPng_end); }
constexpr COLORREF kBoxStripKey = 0x7F007F;

// The same four pictures as drawn for 1x, 1.5x and 2x (a nine-slice picture keeps one-
// pixel guides, its corners scaled; strips keep one separator column between cells).
QUILLON_DECLARE_PICTURE(MsgBoxSkinPng);
QUILLON_DECLARE_PICTURE(MsgBoxButtonPng);
QUILLON_DECLARE_PICTURE(MsgBoxClosePng);
QUILLON_DECLARE_PICTURE(MsgBoxIconsPng);
inline const PictureSet& BoxSkinPictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(MsgBoxSkinPng);
  return pictures;
}
inline const PictureSet& BoxButtonPictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(MsgBoxButtonPng);
  return pictures;
}
inline const PictureSet& BoxClosePictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(MsgBoxClosePng);
  return pictures;
}
inline const PictureSet& BoxIconPictures() {
  static const PictureSet pictures = QUILLON_PICTURE_SET(MsgBoxIconsPng);
  return pictures;
}
