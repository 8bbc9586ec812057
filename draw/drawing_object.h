#pragma once
// The conventions every drawing wrapper shares: geometry records, colour and text
// conversion, the layer's last GDI+ status, and DrawingObject, the root of every wrapper.
//
// A wrapper owns exactly one GDI+ object (or none: handle 0). It is move-only; copies are
// made explicitly with the Clone operations. A failed create leaves it empty. Actions
// return true when GDI+ answered Ok; getters return the value, or 0 when the call failed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "draw/gdiplus_api.h"
#include "draw/text.h"

// GDI+ value types used in the wrappers' signatures.
using Status = Gdiplus::Status;
using Argb = Gdiplus::ARGB;
using MatrixOrder = Gdiplus::MatrixOrder;
using CombineMode = Gdiplus::CombineMode;
using Unit = Gdiplus::Unit;
using WrapMode = Gdiplus::WrapMode;
using FillMode = Gdiplus::FillMode;
using PixelFormat = Gdiplus::PixelFormat;

constexpr MatrixOrder kPrepend = Gdiplus::MatrixOrderPrepend;
constexpr PixelFormat kPixelFormat32bppArgb = 0x26200A;

struct PointF {
  float x = 0, y = 0;
};
struct Point {
  int x = 0, y = 0;
};
struct SizeF {
  float width = 0, height = 0;
};
struct SizeI {
  int width = 0, height = 0;
};
struct RectF {
  float x = 0, y = 0, width = 0, height = 0;
};
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

inline bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator==(const RectF& a, const RectF& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// UTF-16 text for GDI+. Its own allocator keeps it out of the run time's prebuilt
// std::wstring, which would link that whole object file (about 35 KB) into the installer.
template <class T>
struct WideAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = WideAllocator<U>;
  };
  WideAllocator() = default;
  template <class U>
  WideAllocator(const WideAllocator<U>&) noexcept {}
};
using WideText = std::basic_string<wchar_t, std::char_traits<wchar_t>, WideAllocator<wchar_t>>;

// GDI+ ARGB (0xAARRGGBB) from a Windows colour 0x00BBGGRR and an alpha: the colour is
// cut to 24 bits and the alpha to its low byte (500 gives 244), so no bits spill over.
Argb ColorToArgb(COLORREF rgb, int alpha = 255);

// ANSI text (system code page) to UTF-16, and back.
WideText TextToWide(const Text& text);
Text WideToText(const WideText& wide);
// UTF-16LE bytes (as the W operations take them) up to the first NUL, and back with a NUL.
WideText WideFromBytes(const ByteSet& bytes);
ByteSet BytesFromWide(const WideText& wide);

// The status of the most recent wrapper call of any class (Ok = 0). For diagnosis only.
Status LastStatus();

class DrawingObject {
 public:
  virtual ~DrawingObject() = default;
  DrawingObject(const DrawingObject&) = delete;
  DrawingObject& operator=(const DrawingObject&) = delete;

  void* GetNativeHandle() const { return handle_; }
  bool IsEmpty() const { return handle_ == nullptr; }
  // The status of this wrapper's most recent call.
  Status GetLastStatus() const { return last_status_; }

  // Takes ownership of `handle` (0 empties the wrapper); an object held before is deleted.
  void SetNativeHandle(void* handle);

  // Releases the native object. False at once (status untouched) when the wrapper is empty.
  virtual bool Delete();

  static void* Alloc(std::size_t size);
  static void Free(void* memory);

 protected:
  DrawingObject() = default;
  DrawingObject(DrawingObject&& other) noexcept;
  DrawingObject& operator=(DrawingObject&& other) noexcept;

  // The family's GDI+ delete function.
  virtual Status DestroyNative(void* handle) = 0;

  // Keeps `status` as this wrapper's and the layer's last status; true when Ok.
  bool Check(Status status);
  // Stores InvalidParameter and returns false: for arrays that are empty or too short.
  bool RejectArgument();

  template <class Handle>
  Handle* As() const {
    return static_cast<Handle*>(handle_);
  }

  // Runs `create(&made)` and attaches `made` on Ok; on failure the wrapper ends up empty.
  // GDI+ may leave the out-parameter untouched on failure, so it starts as null.
  template <class Handle, class Maker>
  bool CreateInto(DrawingObject& target, Maker create) {
    Handle* made = nullptr;
    bool ok = Check(create(&made));
    target.SetNativeHandle(ok ? made : nullptr);
    return ok;
  }
  template <class Handle, class Maker>
  bool Create(Maker create) {
    return CreateInto<Handle>(*this, create);
  }

  // Reads one value through `get(&value)`; 0 (a value-initialised T) when the call fails.
  template <class T, class Get>
  T Read(Get get) {
    T value{};
    return Check(get(&value)) ? value : T{};
  }
  // Passes a copy of `records` as GDI+ records with their count; an empty array is refused.
  template <class GdiRecord, class Record, class Call>
  bool WithArray(const std::vector<Record>& records, Call call);
  // The same for an array that GDI+ changes: the results are copied back into `records`.
  template <class GdiRecord, class Record, class Call>
  bool WithArrayInPlace(std::vector<Record>& records, Call call);

  // Variable-length results: asks GDI+ for the count, then lets it fill arrays of exactly
  // that size. The caller's arrays are replaced only when both calls succeed.
  template <class T, class CountCall, class FillCall>
  bool ReadArray(std::vector<T>& values, CountCall count, FillCall fill);
  template <class T, class U, class CountCall, class FillCall>
  bool ReadArrayPair(std::vector<T>& first, std::vector<U>& second, CountCall count, FillCall fill);
  // Passes two parallel arrays with the first one's count; the second must be as long.
  template <class T, class U, class Call>
  bool WithArrayPair(const std::vector<T>& first, const std::vector<U>& second, Call call);

  // GDI+ booleans: 1 or 0, never the status.
  template <class Get>
  bool ReadFlag(Get get) {
    return Read<BOOL>(get) != FALSE;
  }

 private:
  void* handle_ = nullptr;
  Status last_status_ = Gdiplus::Ok;
};

// The handle of a wrapper as the GDI+ type a flat function expects (null for empty).
template <class Handle>
Handle* NativeOf(const DrawingObject& object) {
  return static_cast<Handle*>(object.GetNativeHandle());
}
template <class Handle>
Handle* NativeOf(const DrawingObject* object) {
  return object ? NativeOf<Handle>(*object) : nullptr;
}

// Same-layout copies between the layer's records and GDI+'s (arrays passed to GDI+).
template <class To, class From>
std::vector<To> CopyRecords(const std::vector<From>& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_standard_layout_v<To> && std::is_standard_layout_v<From>);
  std::vector<To> to(from.size());
  if (!from.empty()) std::memcpy(static_cast<void*>(to.data()), from.data(), from.size() * sizeof(From));
  return to;
}

template <class GdiRecord, class Record, class Call>
bool DrawingObject::WithArray(const std::vector<Record>& records, Call call) {
  if (records.empty()) return RejectArgument();
  std::vector<GdiRecord> copy = CopyRecords<GdiRecord>(records);
  return Check(call(copy.data(), static_cast<INT>(copy.size())));
}

template <class GdiRecord, class Record, class Call>
bool DrawingObject::WithArrayInPlace(std::vector<Record>& records, Call call) {
  if (records.empty()) return RejectArgument();
  std::vector<GdiRecord> copy = CopyRecords<GdiRecord>(records);
  if (!Check(call(copy.data(), static_cast<INT>(copy.size())))) return false;
  records = CopyRecords<Record>(copy);
  return true;
}

template <class T, class CountCall, class FillCall>
bool DrawingObject::ReadArray(std::vector<T>& values, CountCall count, FillCall fill) {
  INT size = 0;
  if (!Check(count(&size))) return false;
  std::vector<T> read(static_cast<std::size_t>(size > 0 ? size : 0));
  if (size > 0 && !Check(fill(read.data(), size))) return false;
  values = std::move(read);
  return true;
}

template <class T, class U, class CountCall, class FillCall>
bool DrawingObject::ReadArrayPair(std::vector<T>& first, std::vector<U>& second, CountCall count, FillCall fill) {
  INT size = 0;
  if (!Check(count(&size))) return false;
  std::vector<T> read_first(static_cast<std::size_t>(size > 0 ? size : 0));
  std::vector<U> read_second(read_first.size());
  if (size > 0 && !Check(fill(read_first.data(), read_second.data(), size))) return false;
  first = std::move(read_first);
  second = std::move(read_second);
  return true;
}

template <class T, class U, class Call>
bool DrawingObject::WithArrayPair(const std::vector<T>& first, const std::vector<U>& second, Call call) {
  if (first.empty() || second.size() < first.size()) return RejectArgument();
  return Check(call(first.data(), second.data(), static_cast<INT>(first.size())));
}

// Scales or rotates a transform about a centre in three calls of the object's own
// translate and scale/rotate functions, composed so that the centre stays fixed whatever
// the order: append translates out first, prepend translates back first.
template <class Translate, class Transform>
Status TransformAbout(PointF centre, MatrixOrder order, Translate translate, Transform transform) {
  float sign = order == kPrepend ? 1.0f : -1.0f;
  Status status = translate(sign * centre.x, sign * centre.y, order);
  if (status != Gdiplus::Ok) return status;
  status = transform(order);
  if (status != Gdiplus::Ok) return status;
  return translate(-sign * centre.x, -sign * centre.y, order);
}
