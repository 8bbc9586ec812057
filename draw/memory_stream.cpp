/*
 * Presents byte sets to GDI+ as COM streams over movable global memory blocks and reads encoded
 * bytes back out. OpenBytes copies bytes into a new block and makes a stream that owns it, while
 * AttachStream adopts a stream made elsewhere. Release drops only this object's reference. A
 * file-wide counter rises on each successful open or attach and falls on each release.
 */
#include "draw/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int g_live_streams = 0;

// Copies bytes into a locked block; false when the block cannot be locked.
bool CopyIntoBlock(HGLOBAL memory, const std::uint8_t* bytes, std::size_t count) {
  // Nothing to copy, so a zero-size block is never locked.
  if (count == 0) return true;
  void* target = GlobalLock(memory);
  if (!target) return false;
  std::memcpy(target, bytes, count);
  GlobalUnlock(memory);
  return true;
}

}  // namespace

MemoryStream::~MemoryStream() { Release(); }

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)), stream_(std::exchange(other.stream_, nullptr)) {}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
  if (this != &other) {
    Release();
    memory_ = std::exchange(other.memory_, nullptr);
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

IStream* MemoryStream::OpenBytes(const ByteSet& bytes, std::optional<std::size_t> count) {
  Release();
  // The count is clamped: asking for 10 of 4 bytes copies 4.
  std::size_t size = std::min(count.value_or(bytes.size()), bytes.size());
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!memory) return nullptr;
  // The stream frees the block when its last reference goes: GDI+ may still hold one (a
  // clone of an image decodes lazily from the same stream) after this object lets go.
  IStream* stream = nullptr;
  if (!CopyIntoBlock(memory, bytes.data(), size) ||
      FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || !stream) {
    // No stream owns the block yet, so it is freed here; after success only the stream frees it.
    GlobalFree(memory);
    return nullptr;
  }
  memory_ = memory;
  stream_ = stream;
  ++g_live_streams;
  return stream_;
}

void MemoryStream::Release() {
  if (!stream_) return;
  // The block is not freed here: it goes with the stream's last reference, which GDI+ may still
  // hold.
  stream_->Release();
  memory_ = nullptr;
  stream_ = nullptr;
  --g_live_streams;
}

std::size_t MemoryStream::GetSize() const { return memory_ ? GlobalSize(memory_) : 0; }

bool MemoryStream::AttachStream(IStream* stream) {
  Release();
  if (!stream) return false;
  HGLOBAL memory = nullptr;
  bool found = SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && memory;
  // The stream is kept and counted even without a block, so Release still balances the counter.
  stream_ = stream;
  memory_ = found ? memory : nullptr;
  ++g_live_streams;
  return found;
}

ByteSet MemoryStream::ReadAllBytes() const {
  if (!stream_) return {};
  HGLOBAL memory = nullptr;
  if (FAILED(GetHGlobalFromStream(stream_, &memory)) || !memory) return {};
  STATSTG stat = {};
  if (FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) return {};
  // Takes the smaller of the written size and the block size; a 4096-byte block with 1200 bytes
  // written yields 1200.
  std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(stat.cbSize.QuadPart), GlobalSize(memory));
  if (size == 0) return {};
  const void* source = GlobalLock(memory);
  if (!source) return {};
  const auto* first = static_cast<const std::uint8_t*>(source);
  ByteSet bytes(first, first + size);
  GlobalUnlock(memory);
  return bytes;
}

int MemoryStream::LiveStreams() { return g_live_streams; }
