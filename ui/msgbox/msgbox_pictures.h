#pragma once
// The message box's own pictures, embedded at build time (assets/make_page_pictures.py).
#include <cstdint>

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
