// Composite pixels read from the composite cache: rounded corners, clipping at the frame,
// negative element positions, partial composition, the cross-fade, buffer counts, the
// window region and the glow text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "draw/image.h"
#include "probe.h"
#include "ui/core/glow_text.h"
#include "tests/support/test_files.h"

namespace {

// Buffer pixels are ARGB with alpha in the top byte, while the skin options take COLORREF values
// ordered 0x00BBGGRR: Opaque(0x00ff00) composes to kGreen, but Opaque(0xff0000) composes to kBlue.
constexpr BufferPixel kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
unsigned Alpha(BufferPixel pixel) { return pixel >> 24; }
// The low byte of an ARGB pixel is its blue channel, which is what the cross-fade tests watch.
unsigned BlueOf(BufferPixel pixel) { return pixel & 0xFF; }

// Pixels are straight ARGB rows with a stride of width x 4 bytes; an empty ByteSet comes back when
// the bitmap cannot be built, and callers check for it with empty() or through the skin load.
ByteSet Png(int width, int height, const std::vector<std::uint32_t>& pixels) {
  Bitmap bitmap;
  std::vector<std::uint32_t> copy = pixels;
  if (!bitmap.CreateBitmapFromScan0(width, height, width * 4, kPixelFormat32bppArgb, copy.data())) return {};
  return bitmap.SaveImageToStream(kImageFormatPng);
}

// An opaque red PNG of the given size.
ByteSet RedPng(int width, int height) {
  // The size_t cast makes width x height a size_t product rather than an int one.
  return Png(width, height, std::vector<std::uint32_t>(static_cast<size_t>(width) * height, 0xFFFF0000));
}

// A 12 x 12 green nine-slice skin: magenta guides at columns and rows 4 and 8.
ByteSet GreenSkinPng() {
  // The same guide layout as an opaque green fill, so the middle of any nine-slice stretch of it
  // is kGreen.
  std::vector<std::uint32_t> pixels(144, 0xFF00FF00);
  for (int i : {4, 8}) pixels[1 * 12 + i] = pixels[i * 12 + 1] = 0xFFFF00FF;
  return Png(12, 12, pixels);
}

// Each test builds a 120 x 90 window through Skin; elements live in unique_ptrs, so the references
// that Add returns stay valid when the vector grows.
class CompositorTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 120, kHeight = 90;

  // DestroyTestWindow clears window_, so windows that a case table has already destroyed are not
  // destroyed again here.
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    PumpMessages();
  }

  void Skin(SkinOptions options) {
    window_ = CreateTestWindow(kWidth, kHeight);
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
  }
  static SkinOptions Opaque(COLORREF colour) {
    SkinOptions options;
    options.background_colour = static_cast<int>(colour);
    return options;
  }

  ProbeElement& Add(const RECT& rect, BufferPixel colour) {
    elements_.push_back(std::make_unique<ProbeElement>("E", nullptr));
    ProbeOptions options;
    options.colour = colour;
    elements_.back()->Place(window_, rect, options);
    return *elements_.back();
  }

  // This reads the composite cache, not the screen: a test must compose, through Redraw, showing
  // or pushing, before reading meaningful pixels.
  BufferPixel Pixel(int x, int y) { return skin_.CompositeCache().PixelAt(x, y); }
  // Destroys the window (which releases the skin) so that a case table can skin anew.
  void DestroyTestWindow() {
    DestroyWindow(window_);
    window_ = nullptr;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  std::vector<std::unique_ptr<ProbeElement>> elements_;
};

// Composition waits for the first show; showing again after a hide recomposes from the elements'
// existing buffers, so their paint count stays the same.
TEST_F(CompositorTest, TheFirstShowPresentsTheWindowOnce) {
  Skin(Opaque(0x00ff00));
  ProbeElement& element = Add({10, 10, 40, 40}, kRed);
  EXPECT_FALSE(skin_.CompositeCache()) << "nothing composed before the window is shown";
  EXPECT_EQ(GetPropA(window_, "Fc_Ckscxswc"), nullptr);
  ShowWindow(window_, SW_SHOWNA);
  PumpMessages();
  EXPECT_EQ(GetPropA(window_, "Fc_Ckscxswc"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(Pixel(20, 20), kRed);
  EXPECT_EQ(Pixel(80, 60), kGreen);
  int paints = element.paints;
  ShowWindow(window_, SW_HIDE);
  ShowWindow(window_, SW_SHOWNA);
  PumpMessages();
  EXPECT_EQ(element.paints, paints) << "showing again recomposes without repainting elements";
}

// An unchanged background DC handle and paint count after a full invalidate show that WM_PAINT is
// served from the cache; GetPixel returns COLORREFs, so red is RGB(255, 0, 0).
TEST_F(CompositorTest, ANonLayeredWindowRepaintsFromTheCacheAlone) {
  SkinOptions options = Opaque(0x00ff00);
  options.layered = false;
  Skin(options);
  ProbeElement& element = Add({10, 10, 40, 40}, kRed);
  ShowWindow(window_, SW_SHOWNA);
  UpdateWindow(window_);
  PumpMessages();
  ASSERT_TRUE(skin_.CompositeCache());
  HDC background = skin_.GetBackgroundDC();
  int paints = element.paints;
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  EXPECT_EQ(skin_.GetBackgroundDC(), background) << "the background was not rebuilt";
  EXPECT_EQ(element.paints, paints) << "no element repainted";
  HDC dc = GetDC(window_);
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 80, 60), RGB(0, 255, 0));
  ReleaseDC(window_, dc);
}

TEST_F(CompositorTest, CornersOutsideARoundedLayeredOutlineAreTransparent) {
  SkinOptions options = Opaque(0x00ff00);
  options.frame = true;
  options.smooth_corners = true;
  Skin(options);
  skin_.Redraw();
  ASSERT_TRUE(skin_.CompositeCache());
  const POINT corners[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
  // With smooth corners, each of the four corner pixels lies outside the rounded outline, so its
  // alpha is 0 and hit testing reports it as transparent.
  for (POINT corner : corners) EXPECT_EQ(Alpha(Pixel(corner.x, corner.y)), 0u) << corner.x << "," << corner.y;
  EXPECT_EQ(Pixel(kWidth / 2, kHeight - 20), kGreen) << "inside the outline the fill is opaque";
  EXPECT_EQ(skin_.IsTransparentAt(0, 0), 1);
}

TEST_F(CompositorTest, AnElementNeverPaintsOverTheFrame) {
  SkinOptions options = Opaque(0x00ff00);
  options.frame = true;
  Skin(options);
  ASSERT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "CK_bkdkd")), 2);
  // The element covers the whole window, yet the points one pixel in from each edge must still
  // show the frame rather than red.
  Add({0, 0, kWidth, kHeight}, kRed);
  skin_.Redraw();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight - 10), kRed);
  const POINT frame[] = {{1, kHeight / 2}, {kWidth / 2, 1}, {kWidth - 2, kHeight / 2}, {kWidth / 2, kHeight - 2}};
  for (POINT point : frame) EXPECT_NE(Pixel(point.x, point.y), kRed) << point.x << "," << point.y;
}

TEST_F(CompositorTest, AChildPaintsOnlyInsideItsParentsInnerArea) {
  Skin(Opaque(0x00ff00));
  ProbeOptions parent_options;
  parent_options.colour = kBlue;
  parent_options.inset_word = 5;
  parent_options.corner_word = 12;
  // Inset 5 makes the parent's inner area 15..55; (12, 30) falls inside the inset, and (16, 16) is
  // inside the inner rectangle but cut away by its rounded corner.
  int parent = elements_.emplace_back(std::make_unique<ProbeElement>("P", nullptr))->Place(window_, {10, 10, 60, 60},
                                                                                            parent_options);
  ProbeOptions child_options;
  child_options.parent = parent;
  child_options.colour = kRed;
  // The child asks for far more than its parent's area, so every red pixel proves clipping, not
  // placement.
  elements_.emplace_back(std::make_unique<ProbeElement>("C", nullptr))->Place(window_, {0, 0, 100, 80}, child_options);
  skin_.Redraw();
  EXPECT_EQ(Pixel(30, 30), kRed) << "inside the parent's inner area";
  EXPECT_EQ(Pixel(12, 30), kBlue) << "within the parent's inset";
  EXPECT_EQ(Pixel(16, 16), kBlue) << "outside the inner area's rounded corner";
  EXPECT_EQ(Pixel(70, 70), kGreen) << "outside the parent";
}

TEST_F(CompositorTest, AnElementAtNegativeCoordinatesIsCutNotShifted) {
  Skin(Opaque(0x808080));
  // The element spans x = -10 to 30; had it been shifted to x = 0, its blue first columns would
  // show at x = 0 to 9 and it would end at 40.
  ProbeElement& element = Add({-10, 20, 30, 40}, kGreen);
  // The element's own first ten columns are blue: they lie left of the window.
  FindElement(window_, element.GetIndex())->buffer.Fill(RECT{0, 0, 10, 20}, kBlue);
  skin_.Redraw();
  EXPECT_EQ(Pixel(0, 25), kGreen);
  EXPECT_EQ(Pixel(29, 25), kGreen);
  EXPECT_NE(Pixel(30, 25), kGreen) << "the element ends at x = 30";
}

TEST_F(CompositorTest, APartialComposeChangesNothingOutsideTheDirtyRectangle) {
  Skin(Opaque(0x808080));
  ProbeElement& changed = Add({10, 10, 40, 40}, kRed);
  ProbeElement& untouched = Add({60, 10, 90, 40}, kRed);
  // Both ways an element pushes its change: the presenting one and the bare compositor.
  std::function<void()> pushes[] = {
      [&] { skin_.PresentElement(changed.GetIndex()); },
      [&] {
        // Only the changed element is requested, as a partial compose; the returned image must
        // hold its new blue while keeping the untouched element's old red at (70, 20). The loop
        // below then checks that the cache was updated as well.
        ComposeRequest request;
        request.element = changed.GetIndex();
        request.partial = true;
        Buffer image = ComposeWindow(window_, request);
        ASSERT_EQ(image.PixelAt(20, 20), kBlue);
        ASSERT_EQ(image.PixelAt(70, 20), kRed);
      },
  };
  // Each round starts from a full redraw with both elements red, so the snapshot called before is
  // the same for both ways of pushing.
  for (auto& push : pushes) {
    changed.Recolour(kRed);
    untouched.Recolour(kRed);
    skin_.Redraw();
    Buffer before = skin_.CompositeCache().Copy();
    changed.Recolour(kBlue);
    untouched.Recolour(kGreen);  // painted but not pushed: must not appear
    push();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // The dirty rectangle is the changed element's own, 10..39 on both axes; its right and
        // bottom edges are exclusive.
        bool dirty = x >= 10 && x < 40 && y >= 10 && y < 40;
        if (dirty) ASSERT_EQ(Pixel(x, y), kBlue) << x << "," << y;
        else ASSERT_EQ(Pixel(x, y), before.PixelAt(x, y)) << x << "," << y;
      }
  }
}

// With no cache yet, a push of a single element must compose the whole window, background
// included, rather than a lone patch.
TEST_F(CompositorTest, AnElementPushedBeforeAnyFullComposeLeavesACompleteImage) {
  Skin(Opaque(0x808080));
  ProbeElement& element = Add({10, 10, 40, 40}, kRed);
  ASSERT_FALSE(skin_.CompositeCache()) << "nothing composed yet";
  skin_.PresentElement(element.GetIndex());
  EXPECT_EQ(Pixel(20, 20), kRed);
  EXPECT_EQ(Pixel(80, 60), 0xFF808080u) << "the background outside the element is there too";
}

TEST_F(CompositorTest, TheCrossFadeHasTenStepsOfTwentyFive) {
  // The COLORREF 0x0000ff is red, and the fade goes to 0xff0000, blue, so the blue channel rises
  // from 0 as the new background fades in.
  Skin(Opaque(0x0000ff));  // red
  skin_.Redraw();
  int buffers = Buffer::LiveCount();
  skin_.SetBackground(0xff0000, 255, std::nullopt, std::nullopt, true, 1000000);  // blue; ticks sent by hand
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Fc_Bjjbz")), 1);
  std::vector<unsigned> blues;
  for (int step = 0; step < 12; ++step) {
    // The tenth tick reaches 255 rather than 250, and the eleventh and twelfth leave it there,
    // showing that the fade stops after ten steps.
    SendMessageA(window_, WM_TIMER, kFadeTimerId, 0);
    blues.push_back(BlueOf(Pixel(kWidth / 2, kHeight / 2)));
  }
  std::vector<unsigned> expected = {25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255, 255};
  ASSERT_EQ(blues.size(), expected.size());
  // A tolerance of 1 allows for rounding in the blend.
  for (size_t i = 0; i < blues.size(); ++i) EXPECT_NEAR(blues[i], expected[i], 1) << "step " << i;
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Fc_Bjjbz")), 0);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Fc_Jbcj")), 0);
  EXPECT_EQ(KillTimer(window_, kFadeTimerId), FALSE) << "the fade timer is gone";
  EXPECT_EQ(Buffer::LiveCount(), buffers) << "the faded-out picture is freed";
}

// Three ticks put the fade at 25 x 3 = 75; rebuilding the background without presenting must not
// make a later element push show the new background at full strength.
TEST_F(CompositorTest, AnElementChangeDuringAFadeShowsTheFadedBackground) {
  Skin(Opaque(0x0000ff));  // red
  // Fully transparent, so any colour at (20, 20) comes from the background beneath it.
  ProbeElement& glass = Add({10, 10, 40, 40}, 0x00000000);  // fully transparent
  skin_.Redraw();
  skin_.SetBackground(0xff0000, 255, std::nullopt, std::nullopt, true, 1000000);  // to blue
  for (int step = 0; step < 3; ++step) SendMessageA(window_, WM_TIMER, kFadeTimerId, 0);  // at 75
  skin_.RebuildBackground();  // nothing presented: the cache still shows alpha 75
  glass.Recolour(0x00000000);
  skin_.PresentElement(glass.GetIndex());
  EXPECT_NEAR(BlueOf(Pixel(20, 20)), 75u, 1) << "the element area shows the fade, not the new background";
  EXPECT_NEAR(BlueOf(Pixel(80, 60)), 75u, 1);
}

// The baseline is taken after the first full repaint, so buffers created once per window are
// excluded; 1000 pushes, with a full repaint on every hundredth, must add none.
TEST_F(CompositorTest, RepaintsAndRedrawsLeaveTheBufferCountWhereItWas) {
  int before_window = Buffer::LiveCount();
  Skin(Opaque(0x808080));
  ProbeElement& element = Add({10, 10, 50, 50}, kRed);
  Add({60, 10, 100, 50}, kGreen);
  skin_.RepaintAllAndPresent();
  int baseline = Buffer::LiveCount();
  for (int i = 0; i < 1000; ++i) {
    element.Recolour(i % 2 ? kRed : kBlue);
    skin_.PresentElement(element.GetIndex());
    if (i % 100 == 0) skin_.RepaintAllAndPresent();
  }
  EXPECT_EQ(Buffer::LiveCount(), baseline);
  EXPECT_GE(element.paints, 1000);
  DestroyTestWindow();
  // The second count is the one from before the window was skinned, so destroying the window must
  // free every buffer it created.
  EXPECT_EQ(Buffer::LiveCount(), before_window) << "the window's buffers go with it";
}

TEST_F(CompositorTest, ANonLayeredWindowWithSmoothCornersOrASkinGetsARoundedRegion) {
  SkinOptions smooth = Opaque(0x808080);
  smooth.frame = true;
  smooth.smooth_corners = true;
  SkinOptions skinned = Opaque(0x808080);
  ASSERT_TRUE(skinned.skin.Load(GreenSkinPng()));
  ASSERT_GE(skinned.skin.GetCornerSize(), 8) << "corners round enough to leave (0, 0) out";
  // The options are copied for each pass, so setting layered to false does not change smooth or
  // skinned.
  for (SkinOptions options : {smooth, skinned}) {
    options.layered = false;
    Skin(options);
    // GetWindowRgn copies into an existing region, so an empty one is created as the target and
    // deleted after use.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window_, region), ERROR) << "the window has a region";
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, kWidth - 1, kHeight - 1));
    EXPECT_TRUE(PtInRegion(region, kWidth / 2, kHeight / 2));
    // The middle of the right edge is still inside, which shows that only the corners are cut, not
    // the whole border.
    EXPECT_TRUE(PtInRegion(region, kWidth - 1, kHeight / 2));
    DeleteObject(region);
    DestroyTestWindow();
  }
}

TEST_F(CompositorTest, TheWindowIconIsDrawnBesideTheCaption) {
  bool read = false;
  std::string icon_file = ReadFileBytes(QUILLON_ICON_FILE, &read);
  ASSERT_TRUE(read);
  ByteSet icons[] = {ByteSet(icon_file.begin(), icon_file.end()), RedPng(16, 16)};
  for (const ByteSet& icon : icons) {
    SkinOptions options = Opaque(0x000000);
    // The background is black and the caption hidden, so every non-black pixel in the top-left 30
    // x 30 belongs to the icon.
    options.show_caption = false;
    options.icon = icon;
    Skin(options);
    skin_.Redraw();
    int buffers = Buffer::LiveCount();
    // The buffer count is taken between two redraws, so the second redraw must free the icon's
    // temporary buffers again.
    skin_.Redraw();
    // The icon is 17 x 17 at x = f + 3 (f = 0), vertically centred on the caption strip.
    int coloured = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x)
        if ((Pixel(x, y) & 0xFFFFFF) != 0) {
          ++coloured;
          EXPECT_GE(x, 3);
          EXPECT_LT(x, 3 + 17);
        }
    // More than 17 x 17 / 4 = 72 lit pixels rules out a stray edge and requires most of the icon
    // to be drawn.
    EXPECT_GT(coloured, 17 * 17 / 4);
    EXPECT_EQ(Buffer::LiveCount(), buffers) << "the icon's own buffers are gone";
    DestroyTestWindow();
  }
}

TEST_F(CompositorTest, ASkinImageGivesTheFrameAndIsDrawnOverTheBackground) {
  SkinOptions options = Opaque(0xff0000);  // blue
  ASSERT_TRUE(options.skin.Load(GreenSkinPng()));
  Skin(options);
  EXPECT_EQ(skin_.FrameWidth(), options.skin.GetBorderWidth());
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "CK_bkdkd")), options.skin.GetBorderWidth());
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window_, "Ck_tmyjd")), options.skin.GetCornerSize());
  skin_.Redraw();
  // The green skin is drawn over the blue background, so the centre shows the skin's colour, not
  // the background's.
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2) & 0xFFFFFF, kGreen & 0xFFFFFF);
  EXPECT_EQ(Alpha(Pixel(0, 0)), 0u) << "outside the skin's rounded outline";
}

TEST_F(CompositorTest, TheBackgroundPictureIsPlacedByItsMode) {
  struct ModeCase {
    bool layered;
    int mode;
    // Expected rectangles on the 120 x 90 window: mode 1 puts the 20 x 10 picture at x = 100..119,
    // and mode 2 centres it at (50, 40) to (69, 49).
    RECT red;  // where the 20 x 10 picture lands
  } cases[] = {
      {true, 0, {0, 0, 20, 10}},
      {true, 1, {kWidth - 20, 0, kWidth, 10}},
      {true, 2, {(kWidth - 20) / 2, (kHeight - 10) / 2, (kWidth - 20) / 2 + 20, (kHeight - 10) / 2 + 10}},
      {true, 3, {0, 0, kWidth, kHeight}},
      {false, 2, {(kWidth - 20) / 2, (kHeight - 10) / 2, (kWidth - 20) / 2 + 20, (kHeight - 10) / 2 + 10}},
      {false, 4, {0, 0, kWidth, kHeight}},  // tiled
  };
  ByteSet picture = RedPng(20, 10);
  ASSERT_FALSE(picture.empty());
  for (const ModeCase& mode : cases) {
    SkinOptions options = Opaque(0xff0000);  // blue
    options.layered = mode.layered;
    options.picture = picture;
    options.picture_mode = mode.mode;
    options.show_caption = false;  // the title's glyphs would cover the picture's corner
    Skin(options);
    skin_.Redraw();
    // Interior points only: a stretched picture's edges are interpolated.
    int quarter_x = (mode.red.right - mode.red.left) / 4, quarter_y = (mode.red.bottom - mode.red.top) / 4;
    for (POINT point : {POINT{mode.red.left + quarter_x, mode.red.top + quarter_y},
                        POINT{mode.red.right - 1 - quarter_x, mode.red.bottom - 1 - quarter_y}}) {
      EXPECT_EQ(Pixel(point.x, point.y) & 0xFFFFFF, kRed & 0xFFFFFF)
          << "mode " << mode.mode << " at " << point.x << "," << point.y;
    }
    // Only pictures that stop short of the bottom edge leave background below them; for mode 0,
    // this samples (2, 12).
    if (mode.red.bottom < kHeight) {
      EXPECT_EQ(Pixel(mode.red.left + 2, mode.red.bottom + 2) & 0xFFFFFF, kBlue & 0xFFFFFF) << "mode " << mode.mode;
    }
    DestroyTestWindow();
  }
}

TEST_F(CompositorTest, ANonLayeredWindowFlattensItsPictureIntoTheRightEdgeColour) {
  struct FlattenCase {
    int width, height;
  } cases[] = {{40, 20}, {5, 5}};  // 5 wide: its "rightmost tenth" is still one column
  for (const FlattenCase& size : cases) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(size.width) * size.height, 0xFF0000FF);  // blue
    // The edge is the rightmost tenth, but at least one column: columns 36..39 for the 40-wide
    // case, and only column 4 for the 5-wide one, where 5 / 10 is 0.
    for (int y = 0; y < size.height; ++y)
      for (int x = size.width - std::max(1, size.width / 10); x < size.width; ++x)
        pixels[static_cast<size_t>(y) * size.width + x] = 0xFFC86400;  // the right edge: RGB(200, 100, 0)
    SkinOptions options = Opaque(0x00ff00);
    options.layered = false;
    options.picture = Png(size.width, size.height, pixels);
    Skin(options);
    // The background-colour message answers in COLORREF order, so RGB(200, 100, 0) is 0x0064C8,
    // while the cache holds the same colour as ARGB 0xFFC86400.
    EXPECT_EQ(SendMessageA(window_, kMsgGetBackgroundColour, 0, 0), static_cast<LRESULT>(RGB(200, 100, 0)))
        << size.width;
    EXPECT_EQ(SendMessageA(window_, kMsgGetBackgroundAlpha, 0, 0), 255);
    skin_.Redraw();
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0xFFC86400u) << "the background takes the edge colour";
    DestroyTestWindow();
  }
}

TEST_F(CompositorTest, DecorationsAreDrawnAtTheirRectangleAndMove) {
  for (bool layered : {true, false}) {
    SkinOptions options = Opaque(0xff0000);  // blue
    options.layered = layered;
    Skin(options);
    // Decorations are numbered from 1 in the order they are added; the red picture is placed over
    // 20..49 on both axes, so (35, 35) is red and (60, 35) is still blue.
    EXPECT_EQ(skin_.AddDecorationImage(RedPng(10, 10), 20, 20, 30, 30), 1);
    EXPECT_EQ(skin_.AddDecoration(GreenSkinPng(), 0, 70, 40, 20), 2);
    skin_.Redraw();
    EXPECT_EQ(Pixel(35, 35), kRed) << layered;
    EXPECT_EQ(Pixel(60, 35), kBlue) << layered;
    EXPECT_EQ(Pixel(20, 80), kGreen) << "the nine-slice decoration, stretched to 40 x 20";
    // Moving decoration 1 to x = 60 puts it at 60..89; the pixels are read without a Redraw call,
    // so this call itself updated the cache.
    EXPECT_EQ(skin_.SetDecoration(1, 60, std::nullopt, std::nullopt, std::nullopt, true), 1);
    EXPECT_EQ(Pixel(35, 35), kBlue) << layered;
    EXPECT_EQ(Pixel(75, 35), kRed) << layered;
    // Only numbers 1 and 2 exist, so both 3 and 0 are answered with 0.
    EXPECT_EQ(skin_.SetDecoration(3), 0);
    EXPECT_EQ(skin_.SetDecoration(0), 0);
    DestroyTestWindow();
  }
}

TEST_F(CompositorTest, EmbeddedChildWindowsJoinTheirParentsImage) {
  for (bool layered_parent : {true, false}) {
    SkinOptions options = Opaque(0x00ff00);  // green
    options.layered = layered_parent;
    Skin(options);
    HWND child_window = CreateTestWindow(30, 30);
    SkinWindow child;
    SkinOptions child_options;
    if (layered_parent) {
      // Without these, the child's background stays transparent, which the non-layered branch
      // relies on to see the parent through it.
      child_options.background_colour = 0xff0000;  // opaque blue; otherwise transparent
      child_options.background_alpha = 255;
    }
    ASSERT_EQ(child.CreateChildOn(child_window, window_, child_options), child_window);
    EXPECT_EQ(GetParent(child_window), window_) << "a popup becomes a child window";
    EXPECT_EQ(GetPropA(child_window, "Fc_Cjwzj"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(GetPropA(child_window, "Fc_Fjb"), window_);
    SetWindowPos(child_window, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOWNA);
    ShowWindow(child_window, SW_SHOWNA);
    PumpMessages();
    skin_.Redraw();
    if (layered_parent) {
      // The child covers 20..49; (46, 46) is picked below the child's caption, and (60, 60) lies
      // outside the child.
      EXPECT_EQ(Pixel(46, 46), kBlue) << "the child's image inside the parent's (below its caption)";
      EXPECT_EQ(Pixel(60, 60), kGreen);
    } else {
      ComposeWindow(child_window);
      // Composing the child over a non-layered parent puts the parent's green under the child's
      // transparent background.
      EXPECT_EQ(child.CompositeCache().PixelAt(26, 26), kGreen) << "the parent's background under the child";
    }
    DestroyTestWindow();  // the child goes with it
    // Destroying the parent destroys the child window, and the child's SkinWindow must notice and
    // drop its handle.
    EXPECT_EQ(child.Handle(), nullptr);
  }
}

TEST_F(CompositorTest, MovingAnEmbeddedChildRecomposesItsLayeredParent) {
  Skin(Opaque(0x00ff00));  // green, layered
  HWND child_window = CreateTestWindow(30, 30);
  SkinWindow child;
  SkinOptions child_options;
  child_options.background_colour = 0xff0000;  // opaque blue
  child_options.background_alpha = 255;
  ASSERT_EQ(child.CreateChildOn(child_window, window_, child_options), child_window);
  SetWindowPos(child_window, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOWNA);
  ShowWindow(child_window, SW_SHOWNA);
  PumpMessages();
  skin_.Redraw();
  ASSERT_EQ(Pixel(45, 45), kBlue) << "below the child's caption";
  // The new position puts the child at 70..99 x 40..69, so (95, 65) is inside it; only messages
  // are pumped, with no Redraw, so the move itself recomposes the parent.
  SetWindowPos(child_window, nullptr, 70, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
  EXPECT_EQ(Pixel(95, 65), kBlue) << "the child at its new place";
  EXPECT_EQ(Pixel(45, 45), kGreen) << "the parent's background where the child was";
  DestroyTestWindow();
}

TEST_F(CompositorTest, GrowingComposesAtTheNewSizeBeforePresenting) {
  Skin(Opaque(0x00ff00));
  Add({10, 10, 40, 40}, kRed);
  ShowWindow(window_, SW_SHOWNA);
  PumpMessages();
  ASSERT_EQ(skin_.CompositeCache().width(), kWidth);
  int presentations = skin_.Presentations();
  // The presentation counter is read right after SetWindowPos, so the grown image must be
  // presented during the resize rather than on a later paint.
  SetWindowPos(window_, nullptr, 0, 0, kWidth + 40, kHeight + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_GT(skin_.Presentations(), presentations) << "the grown window is shown at once";
  EXPECT_EQ(skin_.CompositeCache().width(), kWidth + 40) << "what was shown has the new size";
  EXPECT_EQ(skin_.CompositeCache().height(), kHeight + 30);
  // (150, 110) lies only in the new 160 x 120 area, so it must be filled with the background.
  EXPECT_EQ(Pixel(kWidth + 30, kHeight + 20), kGreen) << "the new area is filled";
  EXPECT_EQ(Pixel(20, 20), kRed);
  DestroyTestWindow();
}

TEST(Caption, ACaptionChangeLeavesNoHoleAndNoTrace) {
  HWND window = CreateTestWindow(300, 90);
  SetWindowTextA(window, "A");
  SkinWindow skin;
  SkinOptions options;
  options.background_colour = 0x000000;  // opaque black: text is the only thing not black
  ASSERT_TRUE(skin.CreateOn(window, options));
  skin.Redraw();
  // Counts pixels of the composite cache that match the predicate; the caption changes below are
  // followed by no Redraw, so setting the text must recompose the cache on its own.
  auto count = [&](auto predicate) {
    int found = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 300; ++x) found += predicate(skin.CompositeCache().PixelAt(x, y));
    return found;
  };
  auto transparent = [](BufferPixel pixel) { return (pixel >> 24) != 0xFF; };
  auto lit = [](BufferPixel pixel) { return (pixel & 0xFFFFFF) != 0; };
  int short_caption = count(lit);
  ASSERT_GT(short_caption, 0);
  SetWindowTextA(window, "安装程序 Quillon Setup");
  EXPECT_EQ(count(transparent), 0) << "the longer caption left no hole in the background";
  EXPECT_GT(count(lit), 2 * short_caption);
  SetWindowTextA(window, "A");
  EXPECT_EQ(count(transparent), 0);
  // An exact match with the first count means the longer text left no lit pixel behind.
  EXPECT_EQ(count(lit), short_caption) << "nothing of the longer caption stays behind";
  DestroyWindow(window);
}

TEST(Caption, LeavesRoomForCaptionButtonsOnlyInWindowsWiderThanAHundredPixels) {
  struct WidthCase {
    int window_width;
    int widest_lit;  // rightmost caption pixel allowed; 0: must reach past 70
  } cases[] = {{150, 6 + 50 + 2}, {100, 0}};
  for (const WidthCase& width : cases) {
    HWND window = CreateTestWindow(width.window_width, 60);
    SetWindowTextA(window, "安装程序安装程序安装程序");
    SkinWindow skin;
    SkinOptions options;
    options.background_colour = 0x000000;
    ASSERT_TRUE(skin.CreateOn(window, options));
    skin.Redraw();
    int rightmost = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < width.window_width; ++x)
        if (skin.CompositeCache().PixelAt(x, y) & 0xFFFFFF) rightmost = std::max(rightmost, x);
    if (width.widest_lit) EXPECT_LE(rightmost, width.widest_lit) << width.window_width;
    else EXPECT_GT(rightmost, 70) << width.window_width;
    DestroyWindow(window);
  }
}

TEST(GlowText, DrawsTextWithAHaloAndSurvivesDegenerateSizes) {
  Buffer target(80, 30);
  ASSERT_TRUE(target);
  DrawGlowText(target, "安装", RECT{0, 0, 80, 30}, 0xffffff, 0x0000ff, 4, "宋体", 16);
  int text_pixels = 0, halo_pixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      BufferPixel pixel = target.PixelAt(x, y);
      // An untouched pixel stays 0, so it counts as neither text nor halo.
      if (pixel == 0) continue;
      unsigned red = (pixel >> 16) & 0xFF, blue = pixel & 0xFF;
      // COLORREF 0x0000ff is red, so halo pixels are those whose red channel clearly exceeds their
      // blue one.
      if (red > 200 && blue > 200) ++text_pixels;   // white text
      else if (red > blue + 20) ++halo_pixels;      // red glow (COLORREF 0x0000ff)
    }
  EXPECT_GT(text_pixels, 5);
  EXPECT_GT(halo_pixels, 5);
  // Blurs of 0, negative, 1 and very large are drawn into a 3 x 2 buffer and into a 1 x 1
  // rectangle; the test passes if none of these calls fails.
  for (int blur : {0, -3, 1, 1000}) {
    Buffer tiny(3, 2);
    DrawGlowText(tiny, "安", RECT{0, 0, 3, 2}, 0xffffff, 0x808080, blur);
    DrawGlowText(tiny, "安", RECT{0, 0, 1, 1}, 0xffffff, 0x808080, blur);
  }
  SUCCEED() << "no division by zero for any blur factor or size";
}

TEST(GlowText, TheHaloIsScaledWithPixelOffsetModeThree) {
  // The 8 x 8 bitmap exists only to give a Graphics whose modes can be read back after
  // SetGlowScaling.
  Bitmap surface;
  Graphics graphics;
  ASSERT_TRUE(surface.CreateBitmap(8, 8));
  ASSERT_TRUE(graphics.CreateFromImage(surface));
  SetGlowScaling(graphics);
  EXPECT_EQ(graphics.GetSmoothingMode(), 4);
  EXPECT_EQ(graphics.GetInterpolationMode(), 7);
  EXPECT_EQ(graphics.GetCompositingQuality(), 4);
  EXPECT_EQ(graphics.GetPixelOffsetMode(), 3);
}

}  // namespace
