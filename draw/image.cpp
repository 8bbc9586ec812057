/*
 * Wraps GDI+ images, bitmaps and image attributes, and converts between GUIDs and their braced
 * text form, so that image formats, encoder ids and frame dimensions travel as Text. An image
 * loaded from bytes is read through a memory stream kept in source_ for as long as the native
 * image exists; Delete frees both, and file loads keep no stream. Saving looks up the encoder
 * whose format id equals the requested format text. Encoder parameters, property items and
 * palettes are copied between GDI+'s variable-length raw blocks and plain containers through
 * 8-byte-aligned buffers.
 */
#include "draw/image.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "draw/brush.h"
#include "draw/graphics.h"
#include "draw/path.h"

// These are raw-format identifiers in the exact text form GuidToText produces. FindEncoderClsid
// compares them by plain text equality, so case and braces must match.
const char kImageFormatPng[] = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
const char kImageFormatIcon[] = "{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}";
const char kImageFormatBmp[] = "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}";

namespace {

// GetFrameDelays reads this property's value as a list of 4-byte integers, one per frame.
constexpr PROPID kFrameDelayProperty = 0x5100;

// A buffer aligned for the GDI+ structures that are read into raw memory.
class AlignedBuffer {
 public:
  // Rounds the size up to whole 8-byte words and adds one spare word. A size of 20, for example,
  // becomes (27 / 8) + 1 = 4 words, or 32 bytes, and a size of 0 still gives one word. Storing
  // uint64 words makes the memory 8-byte aligned.
  explicit AlignedBuffer(std::size_t size) : words_((size + 7) / 8 + 1) {}
  template <class T>
  T* As() {
    // Only reinterprets the storage: no T is constructed, so T must be a plain structure that GDI+
    // fills.
    return reinterpret_cast<T*>(words_.data());
  }
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(words_.data()); }

 private:
  std::vector<std::uint64_t> words_;
};

// Codec string fields may be null; a null field becomes an empty Text.
Text WideField(const WCHAR* text) { return text ? WideToText(text) : Text(); }

// A null pointer gives an empty set whatever `count` says.
ByteSet BytesOf(const BYTE* bytes, std::size_t count) {
  return bytes ? ByteSet(bytes, bytes + count) : ByteSet();
}

// Copies every string and byte array out of `codec`, so the result stays valid after the buffer
// GDI+ filled is gone.
CodecInfo ToCodecInfo(const Gdiplus::ImageCodecInfo& codec) {
  CodecInfo info;
  info.clsid = GuidToText(codec.Clsid);
  info.format_id = GuidToText(codec.FormatID);
  info.codec_name = WideField(codec.CodecName);
  info.dll_name = WideField(codec.DllName);
  info.format_description = WideField(codec.FormatDescription);
  info.filename_extension = WideField(codec.FilenameExtension);
  info.mime_type = WideField(codec.MimeType);
  info.flags = static_cast<int>(codec.Flags);
  info.version = static_cast<int>(codec.Version);
  info.signature_count = static_cast<int>(codec.SigCount);
  info.signature_size = static_cast<int>(codec.SigSize);
  // Both pattern and mask are SigCount times SigSize bytes; with 2 signatures of 8 bytes, for
  // example, 16 bytes are copied. The widening to size_t happens before the multiplication.
  std::size_t signature_bytes = static_cast<std::size_t>(codec.SigCount) * codec.SigSize;
  info.signature_pattern = BytesOf(codec.SigPattern, signature_bytes);
  info.signature_mask = BytesOf(codec.SigMask, signature_bytes);
  return info;
}

// Bytes per value of each EncoderParameterValueType (1 Byte ... 8 RationalRange, 9 Pointer).
std::size_t EncoderValueSize(int type) {
  // Any type number not listed, including 1, 2 and 7, counts as one byte per value.
  switch (type) {
    case 3: return 2;           // Short
    case 4: return 4;           // Long
    case 5: case 6: return 8;   // Rational, LongRange
    case 8: return 16;          // RationalRange
    case 9: return sizeof(void*);
    default: return 1;          // Byte, ASCII, Undefined
  }
}

// True when every parameter's bytes hold all of its values, so GDI+ never reads past them.
bool ValuesFit(const EncoderParameterList& list) {
  for (const EncoderParameter& parameter : list) {
    // A negative count is refused first, so the cast to size_t cannot wrap. For example, 2 Long
    // values need 2 × 4 = 8 bytes, so a 6-byte value fails.
    if (parameter.value_count < 0 ||
        parameter.value.size() < static_cast<std::size_t>(parameter.value_count) * EncoderValueSize(parameter.value_type)) {
      return false;
    }
  }
  return true;
}

// The GDI+ EncoderParameters block for `list`; its value pointers point into `list`.
class EncoderBlock {
 public:
  explicit EncoderBlock(const EncoderParameterList& list)
      : buffer_(offsetof(Gdiplus::EncoderParameters, Parameter) + list.size() * sizeof(Gdiplus::EncoderParameter)) {
    auto* block = buffer_.As<Gdiplus::EncoderParameters>();
    block->Count = static_cast<UINT>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      Gdiplus::EncoderParameter& parameter = block->Parameter[i];
      // A guid text that does not parse is not refused here; it is sent as GUID{} and GDI+
      // decides.
      parameter.Guid = TextToGuid(list[i].guid).value_or(GUID{});
      parameter.NumberOfValues = static_cast<ULONG>(list[i].value_count);
      parameter.Type = static_cast<ULONG>(list[i].value_type);
      // Points into `list` without copying, so the list must stay alive and unchanged for as long
      // as the block is used. The const_cast exists only because the GDI+ field is a non-const
      // pointer.
      parameter.Value = const_cast<std::uint8_t*>(list[i].value.data());
    }
  }
  const Gdiplus::EncoderParameters* Get() { return buffer_.As<Gdiplus::EncoderParameters>(); }

 private:
  AlignedBuffer buffer_;
};

}  // namespace

Text GuidToText(const GUID& guid) {
  // Forty wide characters hold the 38-character braced form plus its NUL; if the conversion fails,
  // the result is an empty Text.
  wchar_t text[40] = {};
  return StringFromGUID2(guid, text, 40) > 0 ? WideToText(text) : Text();
}

std::optional<GUID> TextToGuid(const Text& text) {
  // An empty text gives nullopt without calling COM, which is how FindEncoderClsid's empty "not
  // found" result becomes a failure in callers.
  if (text.empty()) return std::nullopt;
  WideText wide = TextToWide(text);
  GUID guid = {};
  if (FAILED(CLSIDFromString(wide.data(), &guid))) return std::nullopt;
  return guid;
}

std::vector<CodecInfo> ImageEncoders() {
  UINT count = 0, size = 0;
  // GDI+ reports one byte size covering the codec structures and the strings they point to, so one
  // buffer holds both. No encoders or a size of 0 gives an empty list.
  if (Gdip().GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0 || size == 0) return {};
  AlignedBuffer buffer(size);
  auto* codecs = buffer.As<Gdiplus::ImageCodecInfo>();
  if (Gdip().GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return {};
  std::vector<CodecInfo> encoders;
  // Each entry is copied out while the buffer is still alive.
  for (UINT i = 0; i < count; ++i) encoders.push_back(ToCodecInfo(codecs[i]));
  return encoders;
}

// Enumerates the encoders again on every call and compares format ids exactly. No match gives an
// empty Text.
Text FindEncoderClsid(const Text& format) {
  for (const CodecInfo& codec : ImageEncoders()) {
    if (codec.format_id == format) return codec.clsid;
  }
  return {};
}

// ---- ImageAttributes ----

Status ImageAttributes::DestroyNative(void* handle) {
  return Gdip().GdipDisposeImageAttributes(static_cast<Gdiplus::GpImageAttributes*>(handle));
}

bool ImageAttributes::CreateImageAttributes() {
  return Create<Gdiplus::GpImageAttributes>([](auto out) { return Gdip().GdipCreateImageAttributes(out); });
}

bool ImageAttributes::CloneImageAttributes(ImageAttributes& target) {
  return CreateInto<Gdiplus::GpImageAttributes>(
      target, [&](auto out) { return Gdip().GdipCloneImageAttributes(As<Gdiplus::GpImageAttributes>(), out); });
}

// Copied element by element into GDI+'s own ColorMatrix type. TRUE enables the adjustment, no gray
// matrix is given, and the default flags apply the matrix to every colour.
bool ImageAttributes::SetImageAttributesColorMatrix(const float (&matrix)[5][5], Gdiplus::ColorAdjustType type) {
  Gdiplus::ColorMatrix colour_matrix;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) colour_matrix.m[row][column] = matrix[row][column];
  }
  return Check(Gdip().GdipSetImageAttributesColorMatrix(As<Gdiplus::GpImageAttributes>(), type, TRUE,
                                                        &colour_matrix, nullptr,
                                                        Gdiplus::ColorMatrixFlagsDefault));
}

bool ImageAttributes::ResetImageAttributes(Gdiplus::ColorAdjustType type) {
  return Check(Gdip().GdipResetImageAttributes(As<Gdiplus::GpImageAttributes>(), type));
}

// Pixels whose colour lies between `low` and `high` in every channel become transparent; `enable`
// false turns the key off for that adjust type.
bool ImageAttributes::SetImageAttributesColorKeys(Argb low, Argb high, bool enable,
                                                  Gdiplus::ColorAdjustType type) {
  return Check(Gdip().GdipSetImageAttributesColorKeys(As<Gdiplus::GpImageAttributes>(), type, enable, low, high));
}

// The wrap mode decides how areas outside the image are filled when it is tiled; `colour` is used
// where clamping leaves the area empty.
bool ImageAttributes::SetImageAttributesWrapMode(WrapMode wrap, Argb colour, bool clamp) {
  return Check(Gdip().GdipSetImageAttributesWrapMode(As<Gdiplus::GpImageAttributes>(), wrap, colour, clamp));
}

// ---- Image ----

using Gdiplus::GpBitmap;
using Gdiplus::GpImage;

// The stream moves together with the handle, so a moved image still has its source bytes.
Image::Image(Image&& other) noexcept : DrawingObject(std::move(other)), source_(std::move(other.source_)) {}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    DrawingObject::operator=(std::move(other));  // deletes this image and its stream
    // Moved after the base, whose move assignment has already released this image's old stream.
    source_ = std::move(other.source_);
  }
  return *this;
}

Status Image::DestroyNative(void* handle) { return Gdip().GdipDisposeImage(static_cast<GpImage*>(handle)); }

bool Image::Delete() {
  // The native image is disposed before the stream is released, because GDI+ may read from the
  // stream for as long as the image exists.
  bool deleted = DrawingObject::Delete();
  source_.Release();
  return deleted;
}

template <class Handle, class Load>
bool Image::CreateFromBytes(const ByteSet& bytes, Load load) {
  // Any earlier image and stream are dropped first, so a failed load leaves this object empty.
  Delete();
  IStream* stream = bytes.empty() ? nullptr : source_.OpenBytes(bytes);
  // Empty bytes are refused as InvalidParameter without opening a stream; a stream that cannot be
  // opened over non-empty bytes is reported as OutOfMemory.
  if (!stream) return Check(bytes.empty() ? Gdiplus::InvalidParameter : Gdiplus::OutOfMemory);
  // On success the stream stays in source_ for the image's lifetime. On failure it is released at
  // once, so no stream is kept without an image.
  if (Create<Handle>([&](Handle** out) { return load(stream, out); })) return true;
  source_.Release();
  return false;
}

bool Image::LoadImageFromFile(const Text& path, bool use_icm) {
  // The ANSI path is converted and packed into UTF-16 bytes, so both forms load through one path.
  return LoadImageFromFileW(BytesFromWide(TextToWide(path)), use_icm);
}

template <class Handle, class Load>
bool Image::CreateFromFile(const ByteSet& path, Load load) {
  Delete();
  WideText wide = WideFromBytes(path);
  // GDI+ keeps a file-loaded image's file open until the image is disposed, so the file cannot be
  // replaced while this object holds it.
  return Create<Handle>([&](Handle** out) { return load(wide.c_str(), out); });
}

bool Image::LoadImageFromFileW(const ByteSet& path, bool use_icm) {
  return CreateFromFile<GpImage>(path, [&](const wchar_t* file, GpImage** out) {
    return use_icm ? Gdip().GdipLoadImageFromFileICM(file, out) : Gdip().GdipLoadImageFromFile(file, out);
  });
}

bool Image::LoadImageFromStream(const ByteSet& bytes, bool use_icm) {
  return CreateFromBytes<GpImage>(bytes, [&](IStream* stream, GpImage** out) {
    return use_icm ? Gdip().GdipLoadImageFromStreamICM(stream, out) : Gdip().GdipLoadImageFromStream(stream, out);
  });
}

bool Image::CloneImage(Image& target) {
  // Cloning into itself is refused because target.Delete() would destroy the source handle before
  // the copy.
  if (&target == this) return RejectArgument();
  target.Delete();
  return CreateInto<GpImage>(target, [&](GpImage** out) { return Gdip().GdipCloneImage(As<GpImage>(), out); });
}

bool Image::SaveTo(const Text& format, const std::optional<EncoderParameterList>& parameters,
                   const WideText* path, IStream* stream) {
  // Parameter values are checked before any encoder lookup, so a short value buffer fails as an
  // invalid argument.
  if (parameters && !ValuesFit(*parameters)) return RejectArgument();
  // An empty format means the image's own raw format. If no encoder has that format id, the save
  // fails as UnknownImageFormat; for example, a format that can be read but has no encoder cannot
  // be saved.
  std::optional<GUID> clsid = TextToGuid(FindEncoderClsid(format.empty() ? GetImageRawFormat() : format));
  if (!clsid) return Check(Gdiplus::UnknownImageFormat);
  std::optional<EncoderBlock> block;
  // The block is built only when parameters were given; otherwise GDI+ gets a null parameter
  // pointer.
  if (parameters) block.emplace(*parameters);
  const Gdiplus::EncoderParameters* encoder_parameters = block ? block->Get() : nullptr;
  if (path) return Check(Gdip().GdipSaveImageToFile(As<GpImage>(), path->c_str(), &*clsid, encoder_parameters));
  return Check(Gdip().GdipSaveImageToStream(As<GpImage>(), stream, &*clsid, encoder_parameters));
}

bool Image::SaveImageToFile(const Text& path, const Text& format,
                            const std::optional<EncoderParameterList>& parameters) {
  WideText wide = TextToWide(path);
  return SaveTo(format, parameters, &wide, nullptr);
}

bool Image::SaveImageToFileW(const ByteSet& path, const Text& format,
                             const std::optional<EncoderParameterList>& parameters) {
  WideText wide = WideFromBytes(path);
  // Unlike SaveImageToFile, an empty format here means BMP, not the image's raw format.
  return SaveTo(format.empty() ? Text(kImageFormatBmp) : format, parameters, &wide, nullptr);
}

ByteSet Image::SaveImageToStream(const Text& format, const std::optional<EncoderParameterList>& parameters) {
  // Saves into a fresh in-memory stream and returns its bytes. Empty bytes come back both when the
  // stream cannot be opened and when the save fails.
  MemoryStream target;
  IStream* stream = target.OpenBytes({});
  if (!stream) {
    Check(Gdiplus::OutOfMemory);
    return {};
  }
  return SaveTo(format, parameters, nullptr, stream) ? target.ReadAllBytes() : ByteSet();
}

// Adds a frame to the file or stream opened by a previous multi-frame save of this image, using
// the given parameters.
bool Image::SaveAdd(const EncoderParameterList& parameters) {
  if (!ValuesFit(parameters)) return RejectArgument();
  EncoderBlock block(parameters);
  return Check(Gdip().GdipSaveAdd(As<GpImage>(), block.Get()));
}

bool Image::SaveAddImage(const Image& image, const EncoderParameterList& parameters) {
  if (!ValuesFit(parameters)) return RejectArgument();
  EncoderBlock block(parameters);
  return Check(Gdip().GdipSaveAddImage(As<GpImage>(), NativeOf<GpImage>(image), block.Get()));
}

bool Image::GetEncoderParameterList(const Text& format, EncoderParameterList& list) {
  std::optional<GUID> clsid = TextToGuid(FindEncoderClsid(format));
  if (!clsid) return Check(Gdiplus::UnknownImageFormat);
  // A failed size query yields 0, and the method then returns false without touching `list`.
  UINT size = Read<UINT>([&](UINT* out) { return Gdip().GdipGetEncoderParameterListSize(As<GpImage>(), &*clsid, out); });
  if (size == 0) return false;
  AlignedBuffer buffer(size);
  auto* block = buffer.As<Gdiplus::EncoderParameters>();
  if (!Check(Gdip().GdipGetEncoderParameterList(As<GpImage>(), &*clsid, size, block))) return false;
  // `list` is cleared only after GDI+ has filled the block, so a failure leaves the old contents.
  list.clear();
  for (UINT i = 0; i < block->Count; ++i) {
    const Gdiplus::EncoderParameter& parameter = block->Parameter[i];
    int type = static_cast<int>(parameter.Type);
    // Value bytes are counted from the type; for example, 3 Long values copy 12 bytes. The copy is
    // taken because the buffer dies when the method returns.
    std::size_t value_bytes = parameter.NumberOfValues * EncoderValueSize(type);
    list.push_back({GuidToText(parameter.Guid), static_cast<int>(parameter.NumberOfValues), type,
                    BytesOf(static_cast<const BYTE*>(parameter.Value), value_bytes)});
  }
  return true;
}

Text Image::GetImageRawFormat() {
  GUID format = Read<GUID>([&](GUID* out) { return Gdip().GdipGetImageRawFormat(As<GpImage>(), out); });
  // Read gives a default GUID on failure, so the status decides whether any text is returned; on
  // failure the text is empty.
  return GetLastStatus() == Gdiplus::Ok ? GuidToText(format) : Text();
}

RectF Image::GetImageBounds(Unit* unit) {
  Gdiplus::RectF bounds;
  Unit bounds_unit = Gdiplus::UnitPixel;
  if (!Check(Gdip().GdipGetImageBounds(As<GpImage>(), &bounds, &bounds_unit))) return {};
  // `unit` is optional; it is written only when the call succeeds.
  if (unit) *unit = bounds_unit;
  return {bounds.X, bounds.Y, bounds.Width, bounds.Height};
}

SizeF Image::GetImageDimension() {
  float width = 0, height = 0;
  if (!Check(Gdip().GdipGetImageDimension(As<GpImage>(), &width, &height))) return {};
  return {width, height};
}

Gdiplus::ImageType Image::GetImageType() {
  return Read<Gdiplus::ImageType>([&](auto out) { return Gdip().GdipGetImageType(As<GpImage>(), out); });
}

int Image::GetImageWidth() {
  // GDI+ reports the size as UINT; it is cast to int here.
  return static_cast<int>(Read<UINT>([&](UINT* out) { return Gdip().GdipGetImageWidth(As<GpImage>(), out); }));
}

int Image::GetImageHeight() {
  return static_cast<int>(Read<UINT>([&](UINT* out) { return Gdip().GdipGetImageHeight(As<GpImage>(), out); }));
}

float Image::GetImageHorizontalResolution() {
  return Read<float>([&](float* out) { return Gdip().GdipGetImageHorizontalResolution(As<GpImage>(), out); });
}

float Image::GetImageVerticalResolution() {
  return Read<float>([&](float* out) { return Gdip().GdipGetImageVerticalResolution(As<GpImage>(), out); });
}

unsigned Image::GetImageFlags() {
  return Read<UINT>([&](UINT* out) { return Gdip().GdipGetImageFlags(As<GpImage>(), out); });
}

PixelFormat Image::GetImagePixelFormat() {
  return Read<PixelFormat>([&](PixelFormat* out) { return Gdip().GdipGetImagePixelFormat(As<GpImage>(), out); });
}

bool Image::GetImageThumbnail(int width, int height, Image& target) {
  if (&target == this) return RejectArgument();
  target.Delete();
  // No abort callback is passed, so thumbnail creation runs to completion.
  return CreateInto<GpImage>(target, [&](GpImage** out) {
    return Gdip().GdipGetImageThumbnail(As<GpImage>(), static_cast<UINT>(width), static_cast<UINT>(height), out,
                                        nullptr, nullptr);
  });
}

int Image::ImageGetFrameCount(const Text& dimension) {
  // `dimension` is a frame-dimension GUID in text form, such as one returned by
  // ImageGetFrameDimensionsList.
  std::optional<GUID> guid = TextToGuid(dimension);
  if (!guid) return RejectArgument();
  return static_cast<int>(
      Read<UINT>([&](UINT* out) { return Gdip().GdipImageGetFrameCount(As<GpImage>(), &*guid, out); }));
}

bool Image::ImageGetFrameDimensionsList(std::vector<Text>& dimensions) {
  UINT count = 0;
  if (!Check(Gdip().GdipImageGetFrameDimensionsCount(As<GpImage>(), &count))) return false;
  std::vector<GUID> guids(count);
  // When there are no dimensions the second call is skipped and the result is an empty list.
  if (count > 0 && !Check(Gdip().GdipImageGetFrameDimensionsList(As<GpImage>(), guids.data(), count))) return false;
  dimensions.clear();
  for (const GUID& guid : guids) dimensions.push_back(GuidToText(guid));
  return true;
}

bool Image::ImageSelectActiveFrame(const Text& dimension, int index) {
  std::optional<GUID> guid = TextToGuid(dimension);
  // The index is 0-based. A negative index is refused before the cast to UINT would wrap it. After
  // selection, size, pixels and properties describe the chosen frame.
  if (!guid || index < 0) return RejectArgument();
  return Check(Gdip().GdipImageSelectActiveFrame(As<GpImage>(), &*guid, static_cast<UINT>(index)));
}

bool Image::GetFrameDelays(std::vector<int>& delays) {
  PropertyItem item;
  if (!GetPropertyItem(static_cast<int>(kFrameDelayProperty), item)) return false;
  // Any bytes beyond whole 4-byte values are ignored; a 10-byte value, for example, gives 2
  // delays. memcpy avoids unaligned reads from the byte set.
  delays.assign(item.value.size() / 4, 0);
  for (std::size_t i = 0; i < delays.size(); ++i) std::memcpy(&delays[i], &item.value[i * 4], 4);
  return true;
}

bool Image::GetPropertyItem(int id, PropertyItem& item) {
  PROPID property = static_cast<PROPID>(id);
  UINT size = 0;
  // The size covers the PropertyItem header and its value bytes. A size of 0 returns false.
  if (!Check(Gdip().GdipGetPropertyItemSize(As<GpImage>(), property, &size)) || size == 0) return false;
  AlignedBuffer buffer(size);
  auto* raw = buffer.As<Gdiplus::PropertyItem>();
  if (!Check(Gdip().GdipGetPropertyItem(As<GpImage>(), property, size, raw))) return false;
  item.id = static_cast<int>(raw->id);
  item.length = static_cast<int>(raw->length);
  item.type = raw->type;
  // raw->value points into the same buffer, so the bytes are copied out before it is freed.
  item.value = BytesOf(static_cast<const BYTE*>(raw->value), raw->length);
  return true;
}

bool Image::SetPropertyItem(const PropertyItem& item) {
  Gdiplus::PropertyItem raw;
  raw.id = static_cast<PROPID>(item.id);
  // The length is taken from the value bytes; item.length is ignored here.
  raw.length = static_cast<ULONG>(item.value.size());
  raw.type = static_cast<WORD>(item.type);
  raw.value = const_cast<std::uint8_t*>(item.value.data());
  return Check(Gdip().GdipSetPropertyItem(As<GpImage>(), &raw));
}

bool Image::RemovePropertyItem(int id) {
  return Check(Gdip().GdipRemovePropertyItem(As<GpImage>(), static_cast<PROPID>(id)));
}

bool Image::GetPropertyIdList(std::vector<int>& ids) {
  UINT count = 0;
  if (!Check(Gdip().GdipGetPropertyCount(As<GpImage>(), &count))) return false;
  std::vector<PROPID> list(count);
  if (count > 0 && !Check(Gdip().GdipGetPropertyIdList(As<GpImage>(), count, list.data()))) return false;
  // PROPID values are converted to int one by one.
  ids.assign(list.begin(), list.end());
  return true;
}

bool Image::ImageRotateFlip(Gdiplus::RotateFlipType type) {
  return Check(Gdip().GdipImageRotateFlip(As<GpImage>(), type));
}

bool Image::GetImagePalette(ByteSet& palette) {
  INT size = 0;
  // The palette is returned as the raw ColorPalette bytes: flags, count, then the entries. A size
  // of 0 or less returns false.
  if (!Check(Gdip().GdipGetImagePaletteSize(As<GpImage>(), &size)) || size <= 0) return false;
  AlignedBuffer buffer(static_cast<std::size_t>(size));
  if (!Check(Gdip().GdipGetImagePalette(As<GpImage>(), buffer.As<Gdiplus::ColorPalette>(), size))) return false;
  palette.assign(buffer.Bytes(), buffer.Bytes() + size);
  return true;
}

bool Image::SetImagePalette(const ByteSet& palette) {
  // sizeof(ColorPalette) includes one entry, so anything shorter cannot even hold the header.
  if (palette.size() < sizeof(Gdiplus::ColorPalette)) return RejectArgument();
  AlignedBuffer buffer(palette.size());
  // Copied into an aligned buffer because the byte set's storage may not be aligned for
  // ColorPalette.
  std::memcpy(buffer.Bytes(), palette.data(), palette.size());
  auto* block = buffer.As<Gdiplus::ColorPalette>();
  // The declared Count must fit in the given bytes; a Count of 16, for example, needs the header
  // plus 64 bytes of entries.
  std::size_t needed = offsetof(Gdiplus::ColorPalette, Entries) + std::size_t{block->Count} * sizeof(Argb);
  if (needed > palette.size()) return RejectArgument();
  return Check(Gdip().GdipSetImagePalette(As<GpImage>(), block));
}

// ---- Bitmap ----

bool Bitmap::CreateBitmapFromFile(const Text& path, bool use_icm) {
  return CreateBitmapFromFileW(BytesFromWide(TextToWide(path)), use_icm);
}

bool Bitmap::CreateBitmapFromFileW(const ByteSet& path, bool use_icm) {
  return CreateFromFile<GpBitmap>(path, [&](const wchar_t* file, GpBitmap** out) {
    return use_icm ? Gdip().GdipCreateBitmapFromFileICM(file, out) : Gdip().GdipCreateBitmapFromFile(file, out);
  });
}

bool Bitmap::CreateBitmapFromStream(const ByteSet& bytes, bool use_icm) {
  return CreateFromBytes<GpBitmap>(bytes, [&](IStream* stream, GpBitmap** out) {
    return use_icm ? Gdip().GdipCreateBitmapFromStreamICM(stream, out)
                   : Gdip().GdipCreateBitmapFromStream(stream, out);
  });
}

bool Bitmap::CreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, void* scan0) {
  // With a stride of 0 and a null `scan0`, GDI+ allocates the pixels itself. Otherwise the bitmap
  // uses the given memory, which must outlive it, and the stride must be a multiple of 4.
  Delete();
  return Create<GpBitmap>([&](GpBitmap** out) {
    return Gdip().GdipCreateBitmapFromScan0(width, height, stride, format, static_cast<BYTE*>(scan0), out);
  });
}

bool Bitmap::CreateBitmap(int width, int height, PixelFormat format) {
  return CreateBitmapFromScan0(width, height, 0, format, nullptr);
}

bool Bitmap::CreateBitmapFromGraphics(int width, int height, Graphics& graphics) {
  Delete();
  return Create<GpBitmap>([&](GpBitmap** out) {
    // The new bitmap takes its resolution from `graphics`.
    return Gdip().GdipCreateBitmapFromGraphics(width, height, NativeOf<Gdiplus::GpGraphics>(graphics), out);
  });
}

bool Bitmap::CreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits) {
  Delete();
  return Create<GpBitmap>([&](GpBitmap** out) { return Gdip().GdipCreateBitmapFromGdiDib(info, bits, out); });
}

// GDI+ copies the pixels, so the caller still owns the HBITMAP and deletes it.
bool Bitmap::CreateBitmapFromHBITMAP(HBITMAP bitmap, HPALETTE palette) {
  Delete();
  return Create<GpBitmap>([&](GpBitmap** out) { return Gdip().GdipCreateBitmapFromHBITMAP(bitmap, palette, out); });
}

bool Bitmap::CreateBitmapFromHICON(HICON icon) {
  Delete();
  return Create<GpBitmap>([&](GpBitmap** out) { return Gdip().GdipCreateBitmapFromHICON(icon, out); });
}

bool Bitmap::CreateBitmapFromResource(HINSTANCE instance, const Text& name) {
  Delete();
  WideText wide = TextToWide(name);
  return Create<GpBitmap>(
      [&](GpBitmap** out) { return Gdip().GdipCreateBitmapFromResource(instance, wide.c_str(), out); });
}

// The caller owns the returned HBITMAP and must delete it. Transparent pixels are blended over
// `background`.
HBITMAP Bitmap::CreateHBITMAPFromBitmap(Argb background) {
  return Read<HBITMAP>(
      [&](HBITMAP* out) { return Gdip().GdipCreateHBITMAPFromBitmap(As<GpBitmap>(), out, background); });
}

// The caller owns the returned icon and must destroy it.
HICON Bitmap::CreateHICONFromBitmap() {
  return Read<HICON>([&](HICON* out) { return Gdip().GdipCreateHICONFromBitmap(As<GpBitmap>(), out); });
}

bool Bitmap::CloneBitmapArea(const RectF& area, PixelFormat format, Bitmap& target) {
  // The area is in pixels of this bitmap. Cloning into itself is refused, as in CloneImage.
  if (&target == this) return RejectArgument();
  target.Delete();
  return CreateInto<GpBitmap>(target, [&](GpBitmap** out) {
    return Gdip().GdipCloneBitmapArea(area.x, area.y, area.width, area.height, format, As<GpBitmap>(), out);
  });
}

bool Bitmap::CloneBitmapAreaI(const Rect& area, PixelFormat format, Bitmap& target) {
  if (&target == this) return RejectArgument();
  target.Delete();
  return CreateInto<GpBitmap>(target, [&](GpBitmap** out) {
    return Gdip().GdipCloneBitmapAreaI(area.x, area.y, area.width, area.height, format, As<GpBitmap>(), out);
  });
}

// `data` receives the address and stride of the locked pixels. It must be passed unchanged to
// BitmapUnlockBits before the bitmap is used in other ways.
bool Bitmap::BitmapLockBits(const Rect& area, unsigned flags, PixelFormat format, BitmapData& data) {
  Gdiplus::Rect rect(area.x, area.y, area.width, area.height);
  return Check(Gdip().GdipBitmapLockBits(As<GpBitmap>(), &rect, flags, format, &data));
}

bool Bitmap::BitmapUnlockBits(BitmapData& data) {
  return Check(Gdip().GdipBitmapUnlockBits(As<GpBitmap>(), &data));
}

Argb Bitmap::BitmapGetPixel(int x, int y) {
  // On failure Read yields a default colour, so check the last status to tell it from a real
  // pixel.
  return Read<Argb>([&](Argb* out) { return Gdip().GdipBitmapGetPixel(As<GpBitmap>(), x, y, out); });
}

bool Bitmap::BitmapSetPixel(int x, int y, Argb colour) {
  return Check(Gdip().GdipBitmapSetPixel(As<GpBitmap>(), x, y, colour));
}

bool Bitmap::BitmapSetResolution(float dpi_x, float dpi_y) {
  return Check(Gdip().GdipBitmapSetResolution(As<GpBitmap>(), dpi_x, dpi_y));
}

SizeF Bitmap::GetRotatedSize(float width, float height, float angle) {
  double radians = angle * 3.1415926535 / 180.0;
  double s = std::sin(radians), c = std::cos(radians);
  // Corners are taken at the outer pixel centres, so the size is measured between centres: at
  // angle 0, a 3 by 3 input gives 2 by 2.
  double a = (width - 1) / 2.0, b = (height - 1) / 2.0;
  const double corners[4][2] = {{-a, b}, {a, b}, {-a, -b}, {a, -b}};
  double x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = c * corners[i][0] + s * corners[i][1];
    y[i] = -s * corners[i][0] + c * corners[i][1];
  }
  // The result is the larger horizontal and vertical span of the two rotated diagonals. For a 5 by
  // 3 input at 90 degrees, a = 2 and b = 1; the x values are 1, 1, -1, -1 and the y values are 2,
  // -2, 2, -2, giving 2 by 4.
  return {static_cast<float>(std::max(std::fabs(x[3] - x[0]), std::fabs(x[2] - x[1]))),
          static_cast<float>(std::max(std::fabs(y[3] - y[0]), std::fabs(y[2] - y[1])))};
}

bool Bitmap::RotateToBitmap(float angle, Bitmap& target, std::optional<Argb> background,
                            std::optional<Gdiplus::InterpolationMode> interpolation, std::optional<SizeF> size) {
  if (&target == this) return RejectArgument();
  float source_width = static_cast<float>(GetImageWidth());
  float source_height = static_cast<float>(GetImageHeight());
  // value_or evaluates GetRotatedSize even when `size` is given, since its argument is computed
  // first.
  SizeF turned = size.value_or(GetRotatedSize(source_width, source_height, angle));
  Bitmap rotated;
  // The size is truncated to whole pixels; the default pixel format of CreateBitmap applies.
  if (!rotated.CreateBitmap(static_cast<int>(turned.width), static_cast<int>(turned.height))) return false;
  // The target reports the same resolution as the source image.
  rotated.BitmapSetResolution(GetImageHorizontalResolution(), GetImageVerticalResolution());
  Graphics graphics;
  if (!graphics.CreateFromImage(rotated)) return false;
  if (background) {
    SolidBrush brush;
    if (!brush.CreateSolidFill(*background)) return false;
    // The whole new bitmap is filled before the image is drawn, so corners the rotated image does
    // not cover show the background.
    graphics.FillRectangle(brush, 0, 0, turned.width, turned.height);
  }
  if (interpolation) graphics.SetInterpolationMode(*interpolation);
  Matrix matrix;
  if (!matrix.CreateMatrix()) return false;
  // The truncated sizes are used so that the centre matches the bitmap actually created.
  float width = static_cast<float>(static_cast<int>(turned.width));
  float height = static_cast<float>(static_cast<int>(turned.height));
  matrix.TranslateMatrix(width / 2, height / 2, kPrepend);
  matrix.RotateMatrix(angle, kPrepend);
  matrix.TranslateMatrix(-width / 2, -height / 2, kPrepend);
  // Each step is prepended, so points go through the last one first. For a 5 by 3 source in a 2 by
  // 4 bitmap, the shift of (-1.5, 0.5) moves the source centre (2.5, 1.5) to (1, 2); it is then
  // moved to the origin, rotated, and moved back to (1, 2).
  matrix.TranslateMatrix((width - source_width) / 2, (height - source_height) / 2, kPrepend);
  graphics.SetTransform(matrix);
  // Drawn at its own pixel size, so only the matrix changes its geometry.
  bool drawn = graphics.DrawImageRect(*this, 0, 0, source_width, source_height);
  // The draw's own status: the reset and the delete below overwrite the graphics' status.
  Status draw_status = graphics.GetLastStatus();
  graphics.ResetTransform();
  graphics.Delete();
  // A failed draw whose status still reads Ok is reported as GenericError, so a failure never
  // comes back as success.
  if (!drawn) return Check(draw_status == Gdiplus::Ok ? Gdiplus::GenericError : draw_status);
  // `target` is replaced only after a successful draw; its move assignment deletes whatever image
  // it held before.
  target = std::move(rotated);
  return Check(Gdiplus::Ok);
}
