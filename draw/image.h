#pragma once
// Images, bitmaps, image attributes and encoders: how PNG bytes become drawable images and
// how images become bytes again.
#include <optional>
#include <vector>

#include "draw/drawing_object.h"
#include "draw/memory_stream.h"

class Graphics;

// GDI+ image-format GUIDs as brace-enclosed upper-case text.
extern const char kImageFormatPng[];
extern const char kImageFormatIcon[];
extern const char kImageFormatBmp[];

// One image encoder as GDI+ lists it, its GUIDs as brace-enclosed text.
struct CodecInfo {
  Text clsid, format_id, codec_name, dll_name, format_description, filename_extension, mime_type;
  int flags = 0, version = 0, signature_count = 0, signature_size = 0;
  ByteSet signature_pattern, signature_mask;
};

// One encoder setting: `value` holds `value_count` values of `value_type` (a GDI+
// EncoderParameterValueType); a save refuses a parameter whose bytes are too few.
struct EncoderParameter {
  Text guid;
  int value_count = 0;
  int value_type = 0;
  ByteSet value;
};
using EncoderParameterList = std::vector<EncoderParameter>;

struct PropertyItem {
  int id = 0, length = 0, type = 0;
  ByteSet value;
};

// Every encoder GDI+ offers (empty when it cannot list them).
std::vector<CodecInfo> ImageEncoders();
// The CLSID text of the first encoder whose format-ID text equals `format` exactly
// (case-sensitive); empty when none does.
Text FindEncoderClsid(const Text& format);

Text GuidToText(const GUID& guid);
std::optional<GUID> TextToGuid(const Text& text);

class ImageAttributes : public DrawingObject {
 public:
  ImageAttributes() = default;
  ~ImageAttributes() override { Delete(); }
  ImageAttributes(ImageAttributes&&) = default;
  ImageAttributes& operator=(ImageAttributes&&) = default;

  bool CreateImageAttributes();
  bool CloneImageAttributes(ImageAttributes& target);
  // The 5x5 matrix, row by row.
  bool SetImageAttributesColorMatrix(const float (&matrix)[5][5],
                                     Gdiplus::ColorAdjustType type = Gdiplus::ColorAdjustTypeDefault);
  bool ResetImageAttributes(Gdiplus::ColorAdjustType type = Gdiplus::ColorAdjustTypeDefault);
  bool SetImageAttributesColorKeys(Argb low, Argb high, bool enable = true,
                                   Gdiplus::ColorAdjustType type = Gdiplus::ColorAdjustTypeDefault);
  bool SetImageAttributesWrapMode(WrapMode wrap, Argb colour = 0, bool clamp = false);

 protected:
  Status DestroyNative(void* handle) override;
};

class Image : public DrawingObject {
 public:
  Image() = default;
  ~Image() override { Delete(); }
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  // Disposes the image and releases the stream it was loaded from (even when empty).
  bool Delete() override;

  bool LoadImageFromFile(const Text& path, bool use_icm = false);
  bool LoadImageFromFileW(const ByteSet& path, bool use_icm = false);
  // Decodes a copy of `bytes`; the copy lives in this object's stream until Delete.
  bool LoadImageFromStream(const ByteSet& bytes, bool use_icm = false);
  bool CloneImage(Image& target);

  // `format` is a GUID text; left out it is the image's own raw format (BMP for the W form).
  bool SaveImageToFile(const Text& path, const Text& format = {},
                       const std::optional<EncoderParameterList>& parameters = std::nullopt);
  bool SaveImageToFileW(const ByteSet& path, const Text& format = {},
                        const std::optional<EncoderParameterList>& parameters = std::nullopt);
  // The encoded image; empty unless the save succeeded.
  ByteSet SaveImageToStream(const Text& format = {},
                            const std::optional<EncoderParameterList>& parameters = std::nullopt);
  bool SaveAdd(const EncoderParameterList& parameters);
  bool SaveAddImage(const Image& image, const EncoderParameterList& parameters);
  bool GetEncoderParameterList(const Text& format, EncoderParameterList& list);

  Text GetImageRawFormat();
  RectF GetImageBounds(Unit* unit = nullptr);
  SizeF GetImageDimension();
  Gdiplus::ImageType GetImageType();
  int GetImageWidth();
  int GetImageHeight();
  float GetImageHorizontalResolution();
  float GetImageVerticalResolution();
  unsigned GetImageFlags();
  PixelFormat GetImagePixelFormat();
  bool GetImageThumbnail(int width, int height, Image& target);

  int ImageGetFrameCount(const Text& dimension);
  bool ImageGetFrameDimensionsList(std::vector<Text>& dimensions);
  bool ImageSelectActiveFrame(const Text& dimension, int index);
  // Frame delays (property 0x5100), in hundredths of a second; false and `delays` unchanged
  // when the image has none.
  bool GetFrameDelays(std::vector<int>& delays);

  bool GetPropertyItem(int id, PropertyItem& item);
  bool SetPropertyItem(const PropertyItem& item);
  bool RemovePropertyItem(int id);
  bool GetPropertyIdList(std::vector<int>& ids);

  bool ImageRotateFlip(Gdiplus::RotateFlipType type);
  // The palette as GDI+'s ColorPalette block.
  bool GetImagePalette(ByteSet& palette);
  bool SetImagePalette(const ByteSet& palette);

 protected:
  Status DestroyNative(void* handle) override;
  // Loads from `bytes` through this object's stream with `create(stream, &image)`.
  template <class Handle, class Create>
  bool CreateFromBytes(const ByteSet& bytes, Create create);
  // Loads the file at the UTF-16 `path` with `load(file name, &image)`.
  template <class Handle, class Load>
  bool CreateFromFile(const ByteSet& path, Load load);
  bool SaveTo(const Text& format, const std::optional<EncoderParameterList>& parameters,
              const WideText* path, IStream* stream);

 private:
  MemoryStream source_;
};

// BitmapData as GDI+ fills it for LockBits.
using BitmapData = Gdiplus::BitmapData;

class Bitmap : public Image {
 public:
  Bitmap() = default;
  Bitmap(Bitmap&&) = default;
  Bitmap& operator=(Bitmap&&) = default;

  bool CreateBitmapFromFile(const Text& path, bool use_icm = false);
  bool CreateBitmapFromFileW(const ByteSet& path, bool use_icm = false);
  bool CreateBitmapFromStream(const ByteSet& bytes, bool use_icm = false);
  bool CreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, void* scan0);
  // A cleared bitmap that GDI+ allocates (fully transparent in 32-bit ARGB).
  bool CreateBitmap(int width, int height, PixelFormat format = kPixelFormat32bppArgb);
  bool CreateBitmapFromGraphics(int width, int height, Graphics& graphics);
  bool CreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits);
  bool CreateBitmapFromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr);
  bool CreateBitmapFromHICON(HICON icon);
  bool CreateBitmapFromResource(HINSTANCE instance, const Text& name);

  // New GDI objects that the caller owns (0 on failure).
  HBITMAP CreateHBITMAPFromBitmap(Argb background);
  HICON CreateHICONFromBitmap();

  bool CloneBitmapArea(const RectF& area, PixelFormat format, Bitmap& target);
  bool CloneBitmapAreaI(const Rect& area, PixelFormat format, Bitmap& target);
  bool BitmapLockBits(const Rect& area, unsigned flags, PixelFormat format, BitmapData& data);
  bool BitmapUnlockBits(BitmapData& data);
  Argb BitmapGetPixel(int x, int y);
  bool BitmapSetPixel(int x, int y, Argb colour);
  bool BitmapSetResolution(float dpi_x, float dpi_y);

  // The bitmap turned by `angle` degrees about its centre into a new 32-bit ARGB bitmap.
  bool RotateToBitmap(float angle, Bitmap& target, std::optional<Argb> background = std::nullopt,
                      std::optional<Gdiplus::InterpolationMode> interpolation = std::nullopt,
                      std::optional<SizeF> size = std::nullopt);
  // The bounding size of a width x height rectangle turned by `angle` degrees.
  static SizeF GetRotatedSize(float width, float height, float angle);
};
