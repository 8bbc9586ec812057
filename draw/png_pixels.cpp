/*
 * Turns PNG bytes into 32-bit ARGB pixels, decoding a narrow set of PNGs directly and leaving the
 * rest to GDI+. DecodePlainPng walks the chunks, checking each CRC and validating IHDR, and
 * gathers the palette, transparency, resolution and IDAT data. It then inflates that data with
 * zlib into a buffer of exactly the expected size, undoes each row's filter and expands every
 * pixel to ARGB. Any file outside that subset, or any malformed file, gives no result, and
 * ReadPicturePixels and LoadPicture then fall back to a GDI+ Bitmap decoding the stream. CopyRows
 * moves rows between the packed decoded layout and a locked bitmap's strided layout.
 */
#include "draw/png_pixels.h"

#include <cstring>

#include "zlib.h"

namespace {

// The fixed 8-byte signature that every PNG file starts with.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Each side may reach 16384 pixels, but the total is also capped. A 16384 × 16384 image (268M
// pixels) is rejected, even though each side passes.
constexpr std::uint32_t kMaxSide = 16384;
// 32M pixels at 4 bytes each caps the decoded image at 128 MiB.
constexpr std::uint64_t kMaxPixels = 32u * 1024 * 1024;

// PNG colour type codes. Greyscale (0) and grey with alpha (4) are absent, so ReadHeader rejects
// them.
enum ColourType : std::uint8_t { kTrueColour = 2, kPalette = 3, kTrueColourAlpha = 6 };

// PNG stores its integers most significant byte first.
std::uint32_t BigEndian32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

bool IsChunk(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Only the header fields the decoder uses; channels is 0 for an unsupported colour type.
struct Header {
  std::uint32_t width = 0, height = 0;
  std::uint8_t colour = 0;
  int channels = 0;
};

// The IHDR fields this decoder takes; nothing for any other kind of PNG.
std::optional<Header> ReadHeader(const std::uint8_t* data, std::uint32_t length) {
  // IHDR always carries exactly 13 bytes of data.
  if (length != 13) return std::nullopt;
  Header header;
  header.width = BigEndian32(data);
  header.height = BigEndian32(data + 4);
  std::uint8_t depth = data[8], compression = data[10], filter = data[11], interlace = data[12];
  header.colour = data[9];
  // Bytes per pixel at depth 8: 4 for RGBA, 3 for RGB, and 1 for a palette index.
  header.channels = header.colour == kTrueColourAlpha ? 4 : header.colour == kTrueColour ? 3
                    : header.colour == kPalette       ? 1 : 0;
  // Accepts only 8-bit samples, deflate compression and filter method 0, without Adam7
  // interlacing.
  if (depth != 8 || header.channels == 0 || compression != 0 || filter != 0 || interlace != 0) return std::nullopt;
  // The product is formed in 64 bits, so 16384 × 16384 cannot overflow before the comparison.
  if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide ||
      std::uint64_t{header.width} * header.height > kMaxPixels)
    return std::nullopt;
  return header;
}

// The PNG Paeth predictor picks whichever neighbour is closest to left + up − up_left.
std::uint8_t Paeth(int left, int up, int up_left) {
  int estimate = left + up - up_left;
  int to_left = estimate > left ? estimate - left : left - estimate;
  int to_up = estimate > up ? estimate - up : up - estimate;
  int to_up_left = estimate > up_left ? estimate - up_left : up_left - estimate;
  // Ties go to left, then up, then up-left. For example, left 10, up 20 and up-left 10 give an
  // estimate of 20, so up is chosen.
  if (to_left <= to_up && to_left <= to_up_left) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(to_up <= to_up_left ? up : up_left);
}

// Undoes each row's filter in place; `rows` holds a filter byte before every row.
bool Unfilter(std::vector<std::uint8_t>& rows, std::size_t row_bytes, std::size_t height, int step) {
  // Each stored row is one filter byte followed by row_bytes data bytes.
  const std::size_t stride = row_bytes + 1;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = &rows[y * stride + 1];
    const std::uint8_t* up = y > 0 ? &rows[(y - 1) * stride + 1] : nullptr;
    std::uint8_t filter = row[-1];
    for (std::size_t x = 0; x < row_bytes; ++x) {
      // step is the number of bytes per pixel, so left is the same channel of the previous pixel.
      // For RGB, byte 4 uses byte 1. Bytes before the first pixel count as 0.
      int left = x >= static_cast<std::size_t>(step) ? row[x - step] : 0;
      // The first row has no row above, so up and up-left are 0.
      int above = up ? up[x] : 0;
      int above_left = up && x >= static_cast<std::size_t>(step) ? up[x - step] : 0;
      switch (filter) {
        case 0: break;
        // The uint8 casts wrap the sums modulo 256, as the filters require.
        case 1: row[x] = static_cast<std::uint8_t>(row[x] + left); break;
        case 2: row[x] = static_cast<std::uint8_t>(row[x] + above); break;
        // The sum is taken as an int before halving, so 200 and 100 average to 150 instead of
        // wrapping.
        case 3: row[x] = static_cast<std::uint8_t>(row[x] + (left + above) / 2); break;
        case 4: row[x] = static_cast<std::uint8_t>(row[x] + Paeth(left, above, above_left)); break;
        // An unknown filter type makes the whole decode fail.
        default: return false;
      }
    }
  }
  return true;
}

// out must already have the exact decoded size. inflateInit expects the zlib wrapper that IDAT
// data carries.
bool Inflate(const std::vector<std::uint8_t>& compressed, std::vector<std::uint8_t>& out) {
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&stream, Z_FINISH);
  // Success needs both the end of the stream and a full buffer. Short data leaves avail_out above
  // 0, and data with more to give cannot reach Z_STREAM_END once the buffer is full.
  bool whole = result == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return whole;
}

// Copies `height` rows of `width` 32-bit pixels between two row layouts.
void CopyRows(const void* from, std::ptrdiff_t from_stride, void* to, std::ptrdiff_t to_stride, int width,
              int height) {
  // Strides are signed byte counts and each row starts at y × stride, so padded or negative
  // strides both work. Only width × sizeof(Argb) bytes of each row are copied.
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(to) + y * to_stride,
                static_cast<const std::uint8_t*>(from) + y * from_stride, std::size_t(width) * sizeof(Argb));
}

}  // namespace

std::optional<PicturePixels> DecodePlainPng(const ByteSet& png) {
  // Anything without the PNG signature is refused here, which sends it to GDI+.
  if (png.size() < sizeof(kSignature) || std::memcmp(png.data(), kSignature, sizeof(kSignature)) != 0)
    return std::nullopt;
  std::optional<Header> header;
  std::vector<std::uint8_t> compressed;
  std::vector<Argb> palette;
  PicturePixels result;
  bool ended = false;
  for (std::size_t at = sizeof(kSignature); !ended;) {
    // Every chunk needs at least 12 bytes: a 4-byte length, a 4-byte type and a 4-byte CRC.
    if (png.size() - at < 12) return std::nullopt;
    std::uint32_t length = BigEndian32(&png[at]);
    // The length is tested by subtraction, which cannot underflow after the previous check, so a
    // huge length cannot wrap past the end.
    if (length > png.size() - at - 12) return std::nullopt;
    const std::uint8_t* type = &png[at + 4];
    const std::uint8_t* data = type + 4;
    // The CRC covers the type and the data (length + 4 bytes) and is stored right after the data.
    // crc32(0, nullptr, 0) supplies zlib's starting value.
    if (crc32(crc32(0, nullptr, 0), type, length + 4) != BigEndian32(data + length)) return std::nullopt;
    // Moves past the length, type, data and CRC to the next chunk.
    at += std::size_t{length} + 12;
    if (!header) {
      // IHDR must come first and must pass ReadHeader.
      if (!IsChunk(type, "IHDR") || !(header = ReadHeader(data, length))) return std::nullopt;
    } else if (IsChunk(type, "PLTE")) {
      // At most 256 RGB triples. Entries start fully opaque until tRNS lowers them.
      if (length % 3 != 0 || length / 3 > 256) return std::nullopt;
      for (std::uint32_t i = 0; i < length; i += 3)
        palette.push_back(0xFF000000u | static_cast<Argb>(data[i]) << 16 | static_cast<Argb>(data[i + 1]) << 8 |
                          data[i + 2]);
    } else if (IsChunk(type, "tRNS")) {
      // tRNS is accepted only for palette images, and only after PLTE: before PLTE the palette is
      // empty, so any non-empty tRNS fails. A tRNS on a truecolour image sends the file to GDI+.
      if (header->colour != kPalette || length > palette.size()) return std::nullopt;
      // Entries beyond tRNS's length keep alpha 0xFF.
      for (std::uint32_t i = 0; i < length; ++i) palette[i] = (palette[i] & 0x00FFFFFFu) | static_cast<Argb>(data[i]) << 24;
    } else if (IsChunk(type, "IDAT")) {
      // IDAT chunks are concatenated because together they form one zlib stream.
      compressed.insert(compressed.end(), data, data + length);
    } else if (IsChunk(type, "pHYs")) {
      // Unit 1 means pixels per metre. Multiplying by 0.0254 metres per inch gives DPI, so 3780
      // becomes 96.012.
      if (length == 9 && data[8] == 1) {  // pixels per metre
        result.dpi_x = static_cast<float>(BigEndian32(data) * 0.0254);
        result.dpi_y = static_cast<float>(BigEndian32(data + 4) * 0.0254);
      }
    } else if (IsChunk(type, "IEND")) {
      ended = true;
    } else if (IsChunk(type, "gAMA") || IsChunk(type, "cHRM") || IsChunk(type, "iCCP") || IsChunk(type, "sRGB") ||
               !(type[0] & 0x20)) {
      // A clear bit 5 in the first type byte (an upper-case letter) marks a critical chunk.
      // Unknown ancillary chunks, such as tEXt, fall through and are skipped.
      return std::nullopt;  // colour management, or a critical chunk this decoder does not know
    }
  }
  // Pixel data is required, and a palette image also needs its PLTE.
  if (!header || compressed.empty() || (header->colour == kPalette && palette.empty())) return std::nullopt;
  const std::size_t row_bytes = std::size_t{header->width} * header->channels;
  // Each row carries one filter byte in front; a 10-pixel RGBA row is 40 + 1 = 41 bytes. This
  // exact size is what Inflate checks against.
  std::vector<std::uint8_t> rows((row_bytes + 1) * header->height);
  // With 8-bit samples the channel count is the byte distance back to the same channel of the
  // pixel on the left.
  if (!Inflate(compressed, rows) || !Unfilter(rows, row_bytes, header->height, header->channels)) return std::nullopt;
  result.width = static_cast<int>(header->width);
  result.height = static_cast<int>(header->height);
  result.pixels.resize(std::size_t{header->width} * header->height);
  Argb* out = result.pixels.data();
  for (std::size_t y = 0; y < header->height; ++y) {
    const std::uint8_t* in = &rows[y * (row_bytes + 1) + 1];
    for (std::size_t x = 0; x < header->width; ++x, ++out, in += header->channels) {
      if (header->colour == kPalette) {
        // An index past the palette's end rejects the file, for example index 5 with a 4-entry
        // palette.
        if (*in >= palette.size()) return std::nullopt;
        *out = palette[*in];
      } else {
        // RGB pixels become fully opaque; the colour channels are copied as they are, without
        // premultiplying.
        Argb alpha = header->channels == 4 ? in[3] : 0xFF;
        *out = alpha << 24 | static_cast<Argb>(in[0]) << 16 | static_cast<Argb>(in[1]) << 8 | in[2];
      }
    }
  }
  return result;
}

std::optional<PicturePixels> ReadPicturePixels(const ByteSet& png) {
  // The built-in decoder is tried first; only what it rejects reaches GDI+.
  if (std::optional<PicturePixels> plain = DecodePlainPng(png)) return plain;
  Bitmap picture;
  if (png.empty() || !picture.CreateBitmapFromStream(png)) return std::nullopt;
  PicturePixels result;
  result.width = picture.GetImageWidth();
  result.height = picture.GetImageHeight();
  result.dpi_x = picture.GetImageHorizontalResolution();
  result.dpi_y = picture.GetImageVerticalResolution();
  // A zero-size image is returned with its size and resolution but no pixels.
  if (result.width <= 0 || result.height <= 0) return result;
  BitmapData data{};
  // Asking for kPixelFormat32bppArgb has GDI+ convert from whatever format the picture decoded to.
  if (!picture.BitmapLockBits({0, 0, result.width, result.height}, Gdiplus::ImageLockModeRead,
                              kPixelFormat32bppArgb, data))
    return std::nullopt;
  result.pixels.resize(std::size_t(result.width) * result.height);
  // Destination rows are packed, each width × sizeof(Argb) bytes apart.
  CopyRows(data.Scan0, data.Stride, result.pixels.data(), result.width * std::ptrdiff_t{sizeof(Argb)}, result.width,
           result.height);
  picture.BitmapUnlockBits(data);
  return result;
}

bool LoadPicture(const ByteSet& png, Bitmap& bitmap) {
  std::optional<PicturePixels> decoded = DecodePlainPng(png);
  // Files outside the plain subset go to GDI+ straight from the original bytes.
  if (!decoded) return bitmap.CreateBitmapFromStream(png);
  // Otherwise a fresh 32-bit bitmap is made and filled from the decoded pixels through a write
  // lock.
  if (!bitmap.CreateBitmap(decoded->width, decoded->height, kPixelFormat32bppArgb)) return false;
  BitmapData data{};
  if (!bitmap.BitmapLockBits({0, 0, decoded->width, decoded->height}, Gdiplus::ImageLockModeWrite,
                             kPixelFormat32bppArgb, data))
    return false;
  CopyRows(decoded->pixels.data(), decoded->width * std::ptrdiff_t{sizeof(Argb)}, data.Scan0, data.Stride,
           decoded->width, decoded->height);
  // The written pixels are committed on unlock. The pHYs resolution is set afterwards, and &&
  // skips it if the unlock fails.
  return bitmap.BitmapUnlockBits(data) && bitmap.BitmapSetResolution(decoded->dpi_x, decoded->dpi_y);
}
