// Built-in pictures on displays above 96 DPI: the picture set picks the drawing made for
// the window's scale, and the check marks and caption buttons a window shows at 2x are the
// 2x drawings pixel for pixel, not the 96-DPI ones stretched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "draw/image.h"
#include "draw/picture_set.h"
#include "draw/state_image.h"
#include "probe.h"
#include "ui/controls/caption_bar.h"
#include "ui/controls/check_pieces.h"
#include "ui/core/buffer_canvas.h"
#include "ui/msgbox/msgbox_pictures.h"
#include "ui/window/embedded_assets.h"
#include "ui/window/skin_atlas.h"
#include "ui/window/toolkit.h"

namespace {

const std::uint8_t kBytes[1] = {0};

TEST(PictureSetTest, PicksTheSmallestDrawingAtOrAboveTheScale) {
  PictureSet set({{2.0f, {kBytes, 1}}, {1.0f, {kBytes, 1}}, {1.5f, {kBytes, 1}}});
  ASSERT_EQ(set.Count(), 3);
  const struct {
    float scale, picked;
  } cases[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1.25f, 1.5f}, {1.5f, 1.5f}, {1.5001f, 1.5f},
               {1.75f, 2.0f}, {2.0f, 2.0f}, {3.0f, 2.0f}};
  for (const auto& each : cases) {
    ASSERT_NE(set.Pick(each.scale), nullptr);
    EXPECT_EQ(set.Pick(each.scale)->scale, each.picked) << each.scale;
  }
  EXPECT_EQ(set.Base()->scale, 1.0f);
  EXPECT_EQ(PictureSet().Pick(2.0f), nullptr);
  // Drawings without bytes are no drawings.
  EXPECT_EQ(PictureSet({{1.0f, {kBytes, 1}}, {2.0f, {}}}).Count(), 1);
}

TEST(PictureSetTest, UnitsGiveBackThe96DpiLength) {
  for (int length : {5, 7, 16, 20, 21, 39, 42, 481})
    for (float scale : {1.0f, 1.5f, 2.0f}) {
      int pixels = static_cast<int>(length * scale + 0.5f);  // as the generators size them
      EXPECT_EQ(UnitsOf(pixels, scale), length) << length << " at " << scale;
    }
}

// A picture's pixels as the buffers hold them: premultiplied ARGB.
BufferPixel Premultiplied(Argb straight) {
  unsigned a = straight >> 24;
  auto channel = [&](int shift) { return (((straight >> shift) & 0xFF) * a + 127) / 255; };
  return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

int Distance(BufferPixel a, BufferPixel b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

struct Comparison {
  int worst = 0;        // the largest channel difference of any pixel
  int different = 0;    // pixels more than 24 apart in some channel
};

// Compares the buffer at (0, 0) with `piece` (PNG bytes), pixel by pixel.
Comparison Compare(const Buffer& buffer, const ByteSet& piece) {
  Bitmap picture;
  Comparison result;
  if (!picture.CreateBitmapFromStream(piece)) {
    result.worst = 256;
    return result;
  }
  for (int y = 0; y < picture.GetImageHeight(); ++y)
    for (int x = 0; x < picture.GetImageWidth(); ++x) {
      int distance = Distance(buffer.PixelAt(x, y), Premultiplied(picture.BitmapGetPixel(x, y)));
      result.worst = std::max(result.worst, distance);
      if (distance > 24) ++result.different;
    }
  return result;
}

// Piece `number` of a drawing of a strip, cut by `key`.
ByteSet PieceOf(const PictureSet& set, float scale, int number, COLORREF key) {
  SkinAtlas atlas;
  atlas.Load(set.Pick(scale)->Copy(), key);
  return atlas.GetPiece(number);
}

// A buffer of `width` x `height` units on a display of `scale`, the graphics' transform
// mapping units onto its pixels as the window's does.
struct ScaledCanvas {
  ScaledCanvas(int width, int height, float scale)
      : buffer(static_cast<int>(width * scale + 0.5f), static_cast<int>(height * scale + 0.5f)), canvas(buffer) {
    canvas.graphics().ScaleTransform(scale, scale);
  }
  Buffer buffer;
  BufferCanvas canvas;
};

// The 96-DPI piece stretched over the same pixels: what a display would show without the
// larger drawings. It must differ clearly from them, or the comparisons prove nothing.
Buffer Stretched(const ByteSet& piece, int width, int height, float scale) {
  ScaledCanvas target(width, height, scale);
  Image image;
  if (image.LoadImageFromStream(piece)) target.canvas.graphics().DrawImageRectI(image, 0, 0, width, height);
  return std::move(target.buffer);
}

class ScaledPicturesTest : public ::testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    StartToolkit(GetModuleHandleA(nullptr));
    UseCaptionBars();
    window_ = CreateTestWindow(300, 200, WS_VISIBLE);
    SkinOptions options;
    options.background_colour = 0x3377FF;
    options.caption_buttons = kCaptionClose | kCaptionMinimize;
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
    PumpMessages();
    record_ = WindowRegistry::Instance().Of(window_);
    ASSERT_TRUE(record_ && record_->caption);
    bar_ = static_cast<CaptionBar*>(record_->caption.get());
    // The display's scale, as the window keeps it for a monitor of 96 x scale DPI.
    record_->scale = GetParam();
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    PumpMessages();
  }
  int Button(const char* name) const {
    for (int button = 1; button <= bar_->ButtonCount(); ++button)
      if (bar_->GetButtonName(button) == name) return button;
    return 0;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  WindowRecord* record_ = nullptr;
  CaptionBar* bar_ = nullptr;
};

TEST_P(ScaledPicturesTest, CheckMarksAreTheDrawingForTheScale) {
  const float scale = ScaleOf(window_);
  ASSERT_EQ(scale, GetParam());
  // Pieces 3 (the mark) and 5 (the normal box) of the check-box strip, 21 x 16 units.
  for (int piece : {3, 5}) {
    ScaledCanvas drawn(21, 16, scale);
    ASSERT_TRUE(drawn.canvas.ready());
    ASSERT_TRUE(DrawScaledCheckPiece(drawn.canvas.graphics(), scale, piece, 0, 16));
    ByteSet source = PieceOf(CheckMarkPictures(), scale, piece, SkinAtlas::kDefaultKey);
    Comparison own = Compare(drawn.buffer, source);
    EXPECT_LE(own.worst, 2) << "piece " << piece;
    Comparison stretched =
        Compare(Stretched(PieceOf(CheckMarkPictures(), 1.0f, piece, SkinAtlas::kDefaultKey), 21, 16, scale), source);
    EXPECT_GT(stretched.different, 8) << "piece " << piece;
  }
}

TEST_P(ScaledPicturesTest, CaptionButtonsAreTheDrawingForTheScale) {
  const float scale = ScaleOf(window_);
  // Classic strip pieces: close 27 (normal) and 28 (hot), minimise 15 and 16.
  const struct {
    const char* name;
    bool hot;
    int piece;
  } faces[] = {{caption_name::kClose, false, 27}, {caption_name::kClose, true, 28},
               {caption_name::kMinimize, false, 15}, {caption_name::kMinimize, true, 16}};
  for (const auto& face : faces) {
    int button = Button(face.name);
    ASSERT_GE(button, 1) << face.name;
    RECT rect = bar_->ButtonRect(button);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ScaledCanvas drawn(width, height, scale);
    ASSERT_TRUE(drawn.canvas.ready());
    bar_->DrawButtonFaceOn(drawn.canvas.graphics(), button, face.hot, false);
    ByteSet source = PieceOf(CaptionStripPictures(0), scale, face.piece, 0x7F007F);
    Comparison own = Compare(drawn.buffer, source);
    EXPECT_LE(own.worst, 2) << face.name << (face.hot ? " hot" : "");
    Comparison stretched =
        Compare(Stretched(PieceOf(CaptionStripPictures(0), 1.0f, face.piece, 0x7F007F), width, height, scale), source);
    EXPECT_GT(stretched.different, 8) << face.name << (face.hot ? " hot" : "");
  }
}

// The message box's button skin, a nine-slice picture, drawn for 2x into a button of
// 60 x 24 units: its four corners are the 2x picture's corners pixel for pixel, and the
// stretched middle between them is the picture's middle colour.
TEST(ScaledNineSliceTest, CornersKeepThePicturesOwnPixels) {
  StartToolkit(GetModuleHandleA(nullptr));
  const float scale = 2.0f;
  ByteSet cell = PieceOf(BoxButtonPictures(), scale, 1, kBoxStripKey);
  StateImage skin;
  ASSERT_TRUE(skin.Load(cell));
  skin.SetPictureScale(scale);
  EXPECT_EQ(skin.GetNormalSize().width, 13);
  EXPECT_EQ(skin.GetNormalSize().height, 24);
  const int width = 60, height = 24;
  ScaledCanvas drawn(width, height, scale);
  ASSERT_TRUE(drawn.canvas.ready());
  skin.SetBounds(0, 0, width, height);
  ASSERT_TRUE(skin.DrawNormal(drawn.canvas.graphics()));

  Bitmap picture;
  ASSERT_TRUE(picture.CreateBitmapFromStream(cell));
  const int pw = picture.GetImageWidth(), ph = picture.GetImageHeight();  // 26 x 48
  const int dw = drawn.buffer.width(), dh = drawn.buffer.height();        // 120 x 48
  // The corners: 8 x 18 pixels top left (before the guides at column 9 and row 19), 10 x 20
  // bottom right (after the guides at column 15 and row 27), as the generator places them.
  int worst = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 8; ++x) {
      worst = std::max(worst, Distance(drawn.buffer.PixelAt(x, y), Premultiplied(picture.BitmapGetPixel(x, y))));
      worst = std::max(worst, Distance(drawn.buffer.PixelAt(dw - 10 + x % 10, dh - 20 + y),
                                       Premultiplied(picture.BitmapGetPixel(pw - 10 + x % 10, ph - 20 + y))));
    }
  EXPECT_LE(worst, 2);
  // The middle of the face, far from every corner, is the picture's centre piece colour.
  EXPECT_LE(Distance(drawn.buffer.PixelAt(dw / 2, dh - 12), Premultiplied(picture.BitmapGetPixel(12, ph - 12))), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPicturesTest, ::testing::Values(1.5f, 2.0f));

}  // namespace
