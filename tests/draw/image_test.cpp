// Images from bytes and back: PNG round trips, bad bytes, streams and their memory.
#include <gtest/gtest.h>

#include "draw/memory_stream.h"
#include "tests/support/test_files.h"
#include "tests/draw/draw_fixtures.h"

namespace {

// The eight bytes every PNG file starts with.
const ByteSet kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Alpha steps by 37 across and 11 down, modulo 256; column 0 is forced opaque and (1, 0) clear. A
// clear pixel gets colour 0, so the exact comparison does not rest on the colour kept for
// invisible pixels. For the sizes used, at most 7 wide and 6 high, each channel stays below 256: x
// 6 gives red 120, y 5 gives green 150, and blue stays at most 90.
Argb Pattern(int x, int y) {
  // Every pixel different, alpha included (fully opaque and fully clear among them).
  std::uint32_t alpha = (x * 37 + y * 11) % 256;
  if (x == 0) alpha = 255;
  if (y == 0 && x == 1) alpha = 0;
  std::uint32_t rgb = alpha == 0 ? 0 : ((x * 20) << 16 | (y * 30) << 8 | ((x + y) * 9));
  return alpha << 24 | (rgb & 0xFFFFFF);
}

// Each test must end with as many live MemoryStream objects as it started with; locals are
// destroyed before TearDown, so images held to the end of a test body still count as released.
class StreamLeakTest : public ::testing::Test {
 protected:
  void SetUp() override { streams_before_ = MemoryStream::LiveStreams(); }
  void TearDown() override { EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_) << "a stream leaked"; }
  int streams_before_ = 0;
};

using ImageBytes = StreamLeakTest;

TEST_F(ImageBytes, PngRoundTripKeepsEveryPixelAndAlpha) {
  ByteSet png = MakePng(7, 5, Pattern);
  ASSERT_GE(png.size(), kPngSignature.size());
  // The encoder must emit a real PNG: its first eight bytes are checked against the signature.
  EXPECT_TRUE(std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin()));

  Bitmap decoded;
  ASSERT_TRUE(decoded.CreateBitmapFromStream(png));
  EXPECT_EQ(decoded.GetImageRawFormat(), kImageFormatPng);
  ASSERT_EQ(decoded.GetImageWidth(), 7);
  ASSERT_EQ(decoded.GetImageHeight(), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(decoded.BitmapGetPixel(x, y), Pattern(x, y)) << x << "," << y;
  }
  // Saving the decoded bitmap again and loading that as a plain Image checks a second encode of
  // the same pixels.
  ByteSet again = decoded.SaveImageToStream(kImageFormatPng);
  Image reloaded;
  ASSERT_TRUE(reloaded.LoadImageFromStream(again));
  EXPECT_EQ(reloaded.GetImageWidth(), 7);
  EXPECT_EQ(reloaded.GetImageHeight(), 5);
}

TEST_F(ImageBytes, BadBytesLoadToAnEmptyImageWithoutKeepingAStream) {
  ByteSet png = MakePng(6, 6, Pattern);
  // No bytes, one byte, 300 bytes of junk, a bare signature, and the first half of a real PNG.
  const ByteSet cases[] = {
      {},
      {0x00},
      ByteSet(300, 0xAB),
      kPngSignature,
      ByteSet(png.begin(), png.begin() + static_cast<long>(png.size() / 2)),
  };
  for (const ByteSet& bytes : cases) {
    Image image;
    EXPECT_FALSE(image.LoadImageFromStream(bytes)) << bytes.size() << " bytes";
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetImageWidth(), 0);
    // A failed load must not leave a stream behind, for Image and Bitmap alike.
    EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_);
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.CreateBitmapFromStream(bytes));
    EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_);
  }
}

TEST_F(ImageBytes, ALoadReplacesTheEarlierImageAndItsStream) {
  Image image;
  ASSERT_TRUE(image.LoadImageFromStream(MakePng(3, 2, Pattern)));
  ASSERT_TRUE(image.LoadImageFromStream(MakePng(5, 4, Pattern)));
  // The second load replaced the first image and its stream, so only one stream is live.
  EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_ + 1);
  EXPECT_EQ(image.GetImageWidth(), 5);
  EXPECT_FALSE(image.LoadImageFromStream({1, 2, 3}));
  EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_) << "the failed load released both streams";
  ASSERT_TRUE(image.LoadImageFromStream(MakePng(2, 2, Pattern)));
  EXPECT_TRUE(image.Delete());
  EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_);
  // A second Delete finds nothing to free and returns false.
  EXPECT_FALSE(image.Delete());
}

TEST_F(ImageBytes, MovedImagesTakeTheirStreamAlong) {
  Bitmap first;
  ASSERT_TRUE(first.CreateBitmapFromStream(MakePng(4, 3, Pattern)));
  // The move hands the stream over with the image, so it still counts once and the pixel below can
  // decode from it.
  Bitmap second = std::move(first);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_EQ(second.BitmapGetPixel(2, 1), Pattern(2, 1)) << "the stream is still there for lazy decoding";
  EXPECT_EQ(MemoryStream::LiveStreams(), streams_before_ + 1);
}

TEST_F(ImageBytes, SavingWithAnUnknownFormatGivesNoBytes) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(3, 3));
  Text lower_case = "{b96b3caf-0728-11d3-9d7b-0000f81ef32e}";
  EXPECT_TRUE(bitmap.SaveImageToStream(lower_case).empty()) << "encoder lookup is case-sensitive";
  EXPECT_TRUE(bitmap.SaveImageToStream("not a guid").empty());
  Bitmap empty;
  EXPECT_TRUE(empty.SaveImageToStream(kImageFormatPng).empty()) << "a failed save returns nothing";
}

TEST_F(ImageBytes, EncoderParametersWithTooFewBytesAreRefused) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(3, 3));
  const Text quality = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";
  const int kLong = Gdiplus::EncoderParameterValueTypeLong;
  // Each entry gives the parameter's id, its count of values, its value type and its value bytes;
  // one long needs the four bytes given.
  EncoderParameterList fits = {{quality, 1, kLong, {90, 0, 0, 0}}};
  EXPECT_FALSE(bitmap.SaveImageToStream(kImageFormatPng, fits).empty());
  // Two longs need eight bytes but only four are given, so both the save and SaveAdd refuse with
  // InvalidParameter.
  EncoderParameterList short_of_bytes = {{quality, 2, kLong, {90, 0, 0, 0}}};
  EXPECT_TRUE(bitmap.SaveImageToStream(kImageFormatPng, short_of_bytes).empty());
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
  EXPECT_FALSE(bitmap.SaveAdd(short_of_bytes));
  EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
}

TEST_F(ImageBytes, ACreatedBitmapIsFullyTransparent) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(3, 2));
  // A new bitmap is 32-bit ARGB, and every pixel reads as zero.
  EXPECT_EQ(bitmap.GetImagePixelFormat(), kPixelFormat32bppArgb);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.BitmapGetPixel(x, y), kTransparent);
  }
}

TEST_F(ImageBytes, FilesWithGbkNamesSaveAndLoad) {
  ScratchFolder folder("draw-images");
  // A file name with GBK characters, joined onto the scratch folder, goes through the whole save
  // and load path.
  Text path = folder / "图片.png";
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmapFromStream(MakePng(4, 3, Pattern)));
  ASSERT_TRUE(bitmap.SaveImageToFile(path));
  EXPECT_TRUE(PathExists(path));
  Image image;
  ASSERT_TRUE(image.LoadImageFromFile(path));
  EXPECT_EQ(image.GetImageRawFormat(), kImageFormatPng) << "saved in the image's own format";
  Bitmap loaded;
  ASSERT_TRUE(loaded.CreateBitmapFromFile(path));
  EXPECT_EQ(loaded.BitmapGetPixel(3, 2), Pattern(3, 2));
  image.Delete();
  loaded.Delete();
  // A missing file fails and leaves the image empty.
  EXPECT_FALSE(image.LoadImageFromFile(folder / "missing.png"));
  EXPECT_TRUE(image.IsEmpty());
}

TEST(MemoryStreamBytes, OpenBytesCopiesAtMostTheByteSetAndReadsBackWhatWasWritten) {
  int before = MemoryStream::LiveStreams();
  {
    MemoryStream stream;
    ByteSet bytes = {1, 2, 3, 4, 5};
    // Only the first 3 of the 5 bytes are copied.
    ASSERT_NE(stream.OpenBytes(bytes, 3), nullptr);
    EXPECT_EQ(stream.ReadAllBytes(), (ByteSet{1, 2, 3}));
    ASSERT_NE(stream.OpenBytes(bytes, 1000), nullptr) << "a count past the end is clamped";
    EXPECT_EQ(stream.ReadAllBytes(), bytes);
    // Reopening replaced the stream the object holds, so the count rose by one, not two.
    EXPECT_EQ(MemoryStream::LiveStreams(), before + 1);

    ASSERT_NE(stream.OpenBytes({}), nullptr);
    EXPECT_TRUE(stream.ReadAllBytes().empty());
    ULONG written = 0;
    ASSERT_EQ(stream.GetStream()->Write("abc", 3, &written), S_OK);
    // After an empty open, bytes written through the COM stream are read back by the stream's own
    // size.
    EXPECT_EQ(stream.ReadAllBytes(), (ByteSet{'a', 'b', 'c'})) << "the stream's size, not the block's";
  }
  EXPECT_EQ(MemoryStream::LiveStreams(), before) << "destroying the object released the stream";
}

// GDI+ may keep a reference to the stream an image came from (a clone decodes lazily from
// it), so the bytes live until the last reference is gone, and no longer.
TEST(MemoryStreamBytes, TheBlockLivesAsLongAsTheLastReferenceToTheStream) {
  IStream* com = nullptr;
  HGLOBAL block = nullptr;
  {
    MemoryStream stream;
    com = stream.OpenBytes({1, 2, 3});
    ASSERT_NE(com, nullptr);
    // The handle is kept so the block can be checked after every reference is gone.
    block = stream.GetMemoryHandle();
    ASSERT_NE(block, nullptr);
    com->AddRef();  // another holder, as a GDI+ clone would be
  }
  LARGE_INTEGER start = {};
  // Seek to the start before reading, so the read does not rest on where the stream's position was
  // left.
  ASSERT_EQ(com->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  std::uint8_t read[4] = {};
  ULONG count = 0;
  EXPECT_EQ(com->Read(read, sizeof(read), &count), S_OK);
  EXPECT_EQ(ByteSet(read, read + count), (ByteSet{1, 2, 3})) << "the other holder still reads the bytes";
  EXPECT_EQ(com->Release(), 0u) << "the object gave back its one reference";
  // GlobalFlags reports an invalid handle for a block that has been freed.
  EXPECT_EQ(GlobalFlags(block), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "the last reference freed the block";
}

// RotateToBitmap reports the draw's own result: an empty source draws nothing and fails,
// leaving the target as it was; a real one succeeds.
TEST(RotateToBitmap, ReportsTheDrawItself) {
  Bitmap empty, target;
  EXPECT_FALSE(empty.RotateToBitmap(90, target));
  EXPECT_TRUE(target.IsEmpty());
  Bitmap source;
  ASSERT_TRUE(source.CreateBitmap(10, 6));
  EXPECT_TRUE(source.RotateToBitmap(90, target));
  EXPECT_FALSE(target.IsEmpty());
  // A 10 × 6 source turned by 90° gives about 5 × 9, within one pixel, the size GetRotatedSize
  // gives below.
  EXPECT_NEAR(target.GetImageWidth(), 5, 1);
  EXPECT_NEAR(target.GetImageHeight(), 9, 1);
}

TEST(RotatedSize, TurnsTheExtentsOfThePixelGrid) {
  // The extents are those of the pixel grid, width − 1 by height − 1, so 10 × 6 measures 9 × 5
  // straight and 5 × 9 turned by 90°.
  SizeF straight = Bitmap::GetRotatedSize(10, 6, 0);
  EXPECT_FLOAT_EQ(straight.width, 9);
  EXPECT_FLOAT_EQ(straight.height, 5);
  SizeF turned = Bitmap::GetRotatedSize(10, 6, 90);
  EXPECT_NEAR(turned.width, 5, 1e-4);
  EXPECT_NEAR(turned.height, 9, 1e-4);
}

}  // namespace
