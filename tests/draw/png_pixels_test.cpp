// Plain PNGs decoded without a codec: the same pixels as GDI+ decodes, for the toolkit's
// own pictures and for every filter and colour type; anything else is left to GDI+, whose
// pixels ReadPicturePixels then gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zlib.h"
#include "draw/png_pixels.h"
#include "tests/draw/draw_fixtures.h"
#include "ui/msgbox/msgbox_pictures.h"
#include "ui/window/embedded_assets.h"

namespace {

// Copies every pixel through a 32bpp ARGB read lock, one row at a time, because rows in the locked
// data lie Stride bytes apart, which need not equal the width times four; a failed lock returns an
// empty vector, so any comparison with real pixels then fails.
std::vector<Argb> PixelsOf(Bitmap& bitmap) {
  int w = bitmap.GetImageWidth(), h = bitmap.GetImageHeight();
  std::vector<Argb> pixels(static_cast<std::size_t>(w) * h);
  BitmapData data{};
  if (!bitmap.BitmapLockBits({0, 0, w, h}, Gdiplus::ImageLockModeRead, kPixelFormat32bppArgb, data)) return {};
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * w], static_cast<std::uint8_t*>(data.Scan0) + y * data.Stride,
                w * sizeof(Argb));
  bitmap.BitmapUnlockBits(data);
  return pixels;
}

// Decoded here, and loaded through LoadPicture, `png` gives GDI+'s own pixels.
void ExpectPixelsOfGdiplus(const ByteSet& png, const std::string& name) {
  // Three views of the same bytes must agree: the plain decoder, a bitmap GDI+ builds straight
  // from the stream, and LoadPicture; the last check also requires LoadPicture to keep the
  // horizontal resolution GDI+ reads.
  std::optional<PicturePixels> plain = DecodePlainPng(png);
  ASSERT_TRUE(plain) << name;
  Bitmap reference, loaded;
  ASSERT_TRUE(reference.CreateBitmapFromStream(png)) << name;
  ASSERT_TRUE(LoadPicture(png, loaded)) << name;
  std::vector<Argb> expected = PixelsOf(reference);
  EXPECT_EQ(plain->width, reference.GetImageWidth()) << name;
  EXPECT_EQ(plain->height, reference.GetImageHeight()) << name;
  EXPECT_TRUE(plain->pixels == expected) << name;
  EXPECT_TRUE(PixelsOf(loaded) == expected) << name;
  EXPECT_EQ(loaded.GetImageHorizontalResolution(), reference.GetImageHorizontalResolution()) << name;
}

// --- a PNG written chunk by chunk ----------------------------------------------------------

void Put32(ByteSet& out, std::uint32_t value) {
  // Writes the value big-endian, as PNG stores lengths, sizes and CRCs: 13 becomes 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct Chunk {
  std::string type;
  ByteSet data;
};

// Lays out the eight-byte signature, then each chunk as length, type, data and a zlib CRC-32 over
// the type and data only; chunks go out in the given order, so a test controls exactly what a
// decoder meets.
ByteSet PngOf(const std::vector<Chunk>& chunks) {
  ByteSet png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& chunk : chunks) {
    Put32(png, static_cast<std::uint32_t>(chunk.data.size()));
    std::size_t start = png.size();
    png.insert(png.end(), chunk.type.begin(), chunk.type.end());
    png.insert(png.end(), chunk.data.begin(), chunk.data.end());
    Put32(png, static_cast<std::uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
  }
  return png;
}

// Thirteen bytes of IHDR: width, height, bit depth, colour type, compression 0, filter method 0
// and interlace; Header(7, 10, 6) describes an 8-bit RGBA picture of 7 by 10.
Chunk Header(int width, int height, int colour, int depth = 8, int interlace = 0) {
  ByteSet data;
  Put32(data, width);
  Put32(data, height);
  data.insert(data.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour), 0, 0,
                           static_cast<std::uint8_t>(interlace)});
  return {"IHDR", data};
}

// Rows of `channels` samples each with the filter byte y % 5 (or `filter`): every filter in
// turn, over samples that vary in both directions.
Chunk Rows(int width, int height, int channels, int filter = -1) {
  ByteSet raw;
  for (int y = 0; y < height; ++y) {
    // With y % 5 the rows cycle through PNG's filter types 0 to 4 (None, Sub, Up, Average, Paeth),
    // so ten rows use each one twice.
    raw.push_back(static_cast<std::uint8_t>(filter >= 0 ? filter : y % 5));
    // The bytes are taken as already filtered, so the decoder must undo the filter; sample 1 of
    // row 1 is 1 * 37 + 91 + 5 = 133.
    for (int i = 0; i < width * channels; ++i) raw.push_back(static_cast<std::uint8_t>(i * 37 + y * 91 + 5));
  }
  // All rows go into one zlib stream, in a buffer of compressBound bytes trimmed to what compress
  // wrote.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  ByteSet packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  return {"IDAT", packed};
}

// Entry i is red i, green 255 - i and blue i * 7 kept to its low byte; with 256 entries every byte
// a row can hold is a valid index.
Chunk Palette(int count) {
  ByteSet data;
  for (int i = 0; i < count; ++i)
    data.insert(data.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 7)});
  return {"PLTE", data};
}

const Chunk kEnd = {"IEND", {}};

TEST(PlainPng, TheToolkitsPicturesDecodeToGdiplusPixels) {
  struct Case {
    const char* name;
    const PictureSet& set;
  } cases[] = {{"check marks", CheckMarkPictures()}, {"glow line", GlowLinePictures()},
               {"box skin", BoxSkinPictures()},     {"box icons", BoxIconPictures()},
               {"box close", BoxClosePictures()}};
  for (const Case& c : cases)
    for (float scale : {1.0f, 1.5f, 2.0f})
      ExpectPixelsOfGdiplus(c.set.Pick(scale)->Copy(), std::string(c.name) + " @" + std::to_string(scale));
}

TEST(PlainPng, EveryFilterAndColourTypeDecodesToGdiplusPixels) {
  // Alpha for the first five palette entries only; by the PNG rules the entries past them stay
  // opaque.
  ByteSet transparency = {0, 40, 128, 255, 7};
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
  } cases[] = {
      {"RGBA", {Header(7, 10, 6), Rows(7, 10, 4), kEnd}},
      {"RGB", {Header(7, 10, 2), Rows(7, 10, 3), kEnd}},
      {"palette", {Header(7, 10, 3), Palette(256), Rows(7, 10, 1), kEnd}},
      {"palette with transparency", {Header(7, 10, 3), Palette(256), {"tRNS", transparency}, Rows(7, 10, 1), kEnd}},
      {"text and two data chunks",
       {Header(5, 4, 6), {"tEXt", {'a', 0, 'b'}}, Rows(5, 2, 4), Rows(5, 2, 4), kEnd}},
  };
  // Two data chunks are one zlib stream split in two, not two streams.
  ByteSet whole = Rows(5, 4, 4).data;
  // The two separately compressed halves are replaced by the two halves of one four-row stream,
  // cut at its middle byte, which a decoder must join before inflating.
  cases[4].chunks[2].data.assign(whole.begin(), whole.begin() + whole.size() / 2);
  cases[4].chunks[3].data.assign(whole.begin() + whole.size() / 2, whole.end());
  for (const Case& c : cases) ExpectPixelsOfGdiplus(PngOf(c.chunks), c.name);
}

TEST(PlainPng, AnythingElseIsLeftToGdiplus) {
  ByteSet plain = PngOf({Header(4, 4, 6), Rows(4, 4, 4), kEnd});
  ByteSet bad_crc = plain;
  bad_crc[30] ^= 1;  // inside IHDR's data: its CRC no longer holds
  struct Case {
    const char* name;
    ByteSet png;
    bool gdiplus_loads;
  } cases[] = {
      {"gamma", PngOf({Header(4, 4, 6), {"gAMA", {0, 0, 0xB1, 0x8F}}, Rows(4, 4, 4), kEnd}), true},
      {"sixteen bits", PngOf({Header(4, 4, 6, 16), Rows(4, 4, 8), kEnd}), true},
      {"a damaged chunk", bad_crc, false},
      {"cut short", ByteSet(plain.begin(), plain.end() - 20), false},
      {"no PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, false},
      {"an unknown filter", PngOf({Header(4, 4, 6), Rows(4, 4, 4, 5), kEnd}), false},
      {"an index past the palette", PngOf({Header(4, 4, 3), Palette(2), Rows(4, 4, 1), kEnd}), false},
      {"no data", PngOf({Header(4, 4, 6), kEnd}), false},
  };
  for (const Case& c : cases) {
    // Every case is one the plain decoder must refuse, whether or not GDI+ can read it.
    EXPECT_FALSE(DecodePlainPng(c.png)) << c.name;
    Bitmap loaded, reference;
    // LoadPicture must succeed exactly when GDI+ does, and ReadPicturePixels must give pixels
    // exactly when GDI+'s bitmap is not empty.
    EXPECT_EQ(LoadPicture(c.png, loaded), reference.CreateBitmapFromStream(c.png)) << c.name;
    std::optional<PicturePixels> read = ReadPicturePixels(c.png);
    EXPECT_EQ(read.has_value(), !reference.IsEmpty()) << c.name;
    // Only the cases marked as loading by GDI+ get their pixels checked, against GDI+'s own
    // decode.
    if (c.gdiplus_loads) {
      EXPECT_FALSE(loaded.IsEmpty()) << c.name;
      ASSERT_TRUE(read) << c.name;
      EXPECT_TRUE(read->pixels == PixelsOf(reference)) << c.name << ": the pixels are GDI+'s";
    }
  }
}

}  // namespace
