/*
 * Implements the layer's shared helpers: conversion of colours and text between Windows and GDI+
 * forms, and the ownership and status bookkeeping of DrawingObject. Every call through Check
 * writes both the wrapper's own last status and the file-wide one, so LastStatus reports the
 * latest call of any wrapper. Moves hand the handle over by exchange, and Delete clears the handle
 * before destroying it.
 */
#include "draw/drawing_object.h"

#include <utility>

namespace {

// Written by every Check and read by LastStatus; it starts as Ok.
Status g_last_status = Gdiplus::Ok;

}  // namespace

// Swaps red and blue into ARGB order: RGB(255, 0, 0) is 0x0000FF, which gives red 0xFF and, with
// alpha 255, the result 0xFFFF0000.
Argb ColorToArgb(COLORREF rgb, int alpha) {
  std::uint32_t colour = static_cast<std::uint32_t>(rgb) & 0xFFFFFFu;
  std::uint32_t red = colour & 0xFFu;
  std::uint32_t green = (colour >> 8) & 0xFFu;
  std::uint32_t blue = (colour >> 16) & 0xFFu;
  std::uint32_t alpha_byte = static_cast<std::uint32_t>(alpha) & 0xFFu;
  return (alpha_byte << 24) | (red << 16) | (green << 8) | blue;
}

WideText TextToWide(const Text& text) {
  if (text.empty()) return {};
  // This call only measures. A result of 0 means failure, and then the function returns an empty
  // string.
  int length = MultiByteToWideChar(kTextCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  WideText wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(kTextCodePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  }
  // GDI+ is given the units before the first NUL.
  return wide.substr(0, wide.find(L'\0'));
}

Text WideToText(const WideText& wide) {
  WideText units = wide.substr(0, wide.find(L'\0'));
  if (units.empty()) return {};
  int length = WideCharToMultiByte(kTextCodePage, 0, units.data(), static_cast<int>(units.size()), nullptr, 0,
                                   nullptr, nullptr);
  Text text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(kTextCodePage, 0, units.data(), static_cast<int>(units.size()), text.data(), length,
                        nullptr, nullptr);
  }
  return text;
}

WideText WideFromBytes(const ByteSet& bytes) {
  // A trailing odd byte is dropped, and each little-endian pair makes one unit: bytes 0x41 0x00
  // become L'A'.
  WideText wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return wide.substr(0, wide.find(L'\0'));
}

ByteSet BytesFromWide(const WideText& wide) {
  WideText units = wide.substr(0, wide.find(L'\0'));
  ByteSet bytes;
  bytes.reserve(units.size() * 2 + 2);
  for (wchar_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
  }
  // Two zero bytes end the set, so "A" becomes 41 00 00 00.
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

Status LastStatus() { return g_last_status; }

DrawingObject::DrawingObject(DrawingObject&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), last_status_(other.last_status_) {}

DrawingObject& DrawingObject::operator=(DrawingObject&& other) noexcept {
  if (this != &other) {
    // Releases whatever this wrapper held. The self check stops a wrapper from deleting the handle
    // it is about to take.
    Delete();
    handle_ = std::exchange(other.handle_, nullptr);
    last_status_ = other.last_status_;
  }
  return *this;
}

// Setting the handle that is already held does nothing, so the object is not destroyed while this
// wrapper still owns it.
void DrawingObject::SetNativeHandle(void* handle) {
  // The replaced object's delete status is not kept: it would hide the caller's result.
  if (handle_ && handle_ != handle) DestroyNative(handle_);
  handle_ = handle;
}

bool DrawingObject::Delete() {
  if (!handle_) return false;
  // The handle is cleared before the delete call, so even a failed delete leaves the wrapper empty
  // rather than holding a destroyed handle.
  void* handle = std::exchange(handle_, nullptr);
  return Check(DestroyNative(handle));
}

void* DrawingObject::Alloc(std::size_t size) { return Gdip().GdipAlloc(size); }

void DrawingObject::Free(void* memory) {
  if (memory) Gdip().GdipFree(memory);
}

bool DrawingObject::Check(Status status) {
  last_status_ = status;
  g_last_status = status;
  return status == Gdiplus::Ok;
}

bool DrawingObject::RejectArgument() { return Check(Gdiplus::InvalidParameter); }
