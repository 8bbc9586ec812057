#pragma once
// A byte set presented to GDI+ as a COM stream over a movable global memory block.
//
// The block belongs to the stream: Release (and the destructor) gives back this object's
// reference, and the block is freed with the stream's last reference, so GDI+ objects that
// still read from the stream never see freed memory. GDI+ decodes images from streams
// lazily, so an image keeps its MemoryStream for as long as it exists.
#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <optional>

#include "draw/text.h"

class MemoryStream {
 public:
  MemoryStream() = default;
  ~MemoryStream();
  MemoryStream(MemoryStream&& other) noexcept;
  MemoryStream& operator=(MemoryStream&& other) noexcept;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Releases what is held, then makes a stream over a copy of the first `count` bytes
  // (all of them when left out; never more than the byte set holds). A count of 0 gives
  // an empty stream that grows as it is written. Null when memory or the stream fails.
  IStream* OpenBytes(const ByteSet& bytes, std::optional<std::size_t> count = std::nullopt);
  // Gives back the stream, when held; its block goes with its last reference.
  void Release();
  // The size of the global block (may exceed the bytes written: see ReadAllBytes).
  std::size_t GetSize() const;
  IStream* GetStream() const { return stream_; }
  HGLOBAL GetMemoryHandle() const { return memory_; }
  // Takes over the caller's reference to a stream made by CreateStreamOnHGlobal with
  // delete-on-release set; true when the stream has a global block.
  bool AttachStream(IStream* stream);
  // The bytes written to the stream (the stream's own size, not the block's).
  ByteSet ReadAllBytes() const;

  // How many streams are held by all MemoryStream objects right now (for leak checks).
  static int LiveStreams();

 private:
  HGLOBAL memory_ = nullptr;  // belongs to the stream, which frees it on its last release
  IStream* stream_ = nullptr;
};
