// The shape panel's fills and outlines, read from its element buffer (premultiplied ARGB).
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "ui/controls/shape_panel.h"

namespace {

// COLORREF packs 0x00BBGGRR, so this value is pure red; the panel should store it in the buffer's
// red byte, bits 16 to 23 of ARGB.
constexpr COLORREF kRed = 0x0000FF;

// Channel readers for a premultiplied ARGB pixel: alpha in the top byte, red in bits 16 to 23,
// blue in the low byte. Green is never checked.
int Alpha(BufferPixel pixel) { return pixel >> 24; }
int Red(BufferPixel pixel) { return (pixel >> 16) & 0xFF; }
int Blue(BufferPixel pixel) { return pixel & 0xFF; }
// An outline pixel counts as red when it is nearly opaque and strongly red with little blue; the
// loose bounds allow for antialiasing and premultiplication.
bool IsRedLine(BufferPixel pixel) { return Alpha(pixel) >= 200 && Red(pixel) >= 200 && Blue(pixel) < 60; }

class ShapePanelTest : public HostFixture {
 protected:
  // Every panel gets the same 120 by 80 box at (10,10), overriding any geometry the caller set. A
  // returned number of 0 means creation failed and is reported as a test failure.
  int Make(ShapePanel::Options options) {
    options.x = 10;
    options.y = 10;
    options.width = 120;
    options.height = 80;
    int number = panel_.CreateShapePanel(host_, options);
    EXPECT_GT(number, 0);
    return number;
  }
  ShapePanel panel_;
};

TEST_F(ShapePanelTest, MessageBoxBarFadesFromAlmostClearWhiteToFaintTeal) {
  ShapePanel::Options bar;
  bar.shape = ShapePanel::kRectangle;
  bar.style = ShapePanel::kNoOutline;
  // The gradient is set on the panel object before creation so the fill uses it. Its start alpha
  // 10 and end alpha 60 are what the top and bottom rows are checked against.
  panel_.SetGradient(1, 0xFFFFFF, 10, 0x808000, 60);
  int number = Make(bar);
  // Rows 1 and 77 lie just inside the 80-pixel height, so they sample near the gradient's two
  // ends.
  BufferPixel top = PixelOf(number, 60, 1), bottom = PixelOf(number, 60, 77);
  EXPECT_NEAR(Alpha(top), 10, 4);
  EXPECT_NEAR(Alpha(bottom), 60, 6);
  EXPECT_LT(Alpha(top), Alpha(bottom));
  // No outline: the left edge has the same alpha as the middle of its row.
  EXPECT_NEAR(Alpha(PixelOf(number, 0, 40)), Alpha(PixelOf(number, 60, 40)), 3);
}

TEST_F(ShapePanelTest, DefaultsOutlineARoundedRectangleAndFillNothing) {
  ShapePanel::Options options;
  options.line_colour = kRed;
  int number = Make(options);
  // Default options, given only a red line, must draw the top edge and the right edge (x 119 of
  // 120) in it while the centre stays fully transparent.
  EXPECT_TRUE(IsRedLine(PixelOf(number, 60, 0)));
  EXPECT_TRUE(IsRedLine(PixelOf(number, 119, 40)));
  EXPECT_EQ(Alpha(PixelOf(number, 60, 40)), 0);
  EXPECT_LT(Alpha(PixelOf(number, 0, 0)), 200);  // the corner is rounded off
}

struct OutlineCase {
  int style;
  int fill_alpha;
  bool line_on_top_edge;  // lineColour drawn on the shape's top edge
  bool filled;
};

class ShapeStyleTest : public ShapePanelTest, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(ShapeStyleTest, DrawsItsOutlineAndFill) {
  const OutlineCase& c = GetParam();
  ShapePanel::Options options;
  options.shape = ShapePanel::kRectangle;
  options.style = c.style;
  options.line_colour = kRed;
  options.fill_colour = 0x00FF00;
  options.fill_alpha = c.fill_alpha;
  int number = Make(options);
  // An outside glow insets the shape by the glow size, so its top edge moves down from row 0 to
  // row kGlowSize.
  int top = c.style == ShapePanel::kGlowOutside ? ShapePanel::kGlowSize : 0;
  EXPECT_EQ(IsRedLine(PixelOf(number, 40, top)), c.line_on_top_edge) << "style " << c.style;
  EXPECT_EQ(Alpha(PixelOf(number, 40, 40)) > 0, c.filled) << "style " << c.style;
}

// Each case gives the style, the fill alpha, whether the top edge shows the red line, and whether
// the centre has any alpha.
INSTANTIATE_TEST_SUITE_P(Styles, ShapeStyleTest,
                         ::testing::Values(OutlineCase{0, 200, false, true},   // fill, no outline
                                           OutlineCase{1, 0, true, false},     // fill alpha 0: no fill
                                           OutlineCase{1, 200, true, true},
                                           OutlineCase{6, 200, false, true},   // 3-D edges, never lineColour
                                           OutlineCase{7, 200, false, true},
                                           OutlineCase{9, 0, true, false}));   // shape 6 pixels in

TEST_F(ShapePanelTest, OutsideGlowLeavesAMarginOfSixPixels) {
  ShapePanel::Options options;
  options.shape = ShapePanel::kRectangle;
  options.style = ShapePanel::kGlowOutside;
  options.line_colour = kRed;
  options.glow_colour = 0xFF0000;
  int number = Make(options);
  // With a glow size of 6 the outline lands in column 6. Columns 0 to 5 carry only the halo, which
  // is not red but is partly opaque at column 4.
  EXPECT_EQ(panel_.GlowSize(), 6);
  EXPECT_TRUE(IsRedLine(PixelOf(number, 6, 40)));
  for (int x = 0; x < 6; ++x) EXPECT_FALSE(IsRedLine(PixelOf(number, x, 40))) << x;
  EXPECT_GT(Alpha(PixelOf(number, 4, 40)), 0);  // the halo shows in the margin
}

TEST_F(ShapePanelTest, LinesGetNoFillAndTinyGlowPanelsDrawWithoutFault) {
  ShapePanel::Options line;
  line.shape = ShapePanel::kTopLine;
  line.line_colour = kRed;
  line.fill_colour = 0x00FF00;
  line.fill_alpha = 255;
  // A top-line shape draws only its line, even with an opaque fill colour, so the centre at
  // (60,40) stays transparent.
  int number = Make(line);
  EXPECT_TRUE(IsRedLine(PixelOf(number, 60, 0)));
  EXPECT_EQ(Alpha(PixelOf(number, 60, 40)), 0);

  // A separate panel, sized 4 by 4 directly rather than through Make, is smaller than the glow and
  // must still be created.
  ShapePanel tiny;
  ShapePanel::Options glow;
  glow.style = ShapePanel::kGlowInside;
  glow.width = 4;
  glow.height = 4;
  EXPECT_GT(tiny.CreateShapePanel(host_, glow), 0);  // smaller than the glow: no halo, no fault
}

// A plain STATIC popup has no skin, so CreateShapePanel is expected to return 0 for it; the window
// is created and destroyed inside the test.
TEST_F(ShapePanelTest, ANonSkinnedHostGetsNoPanel) {
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ShapePanel panel;
  EXPECT_EQ(panel.CreateShapePanel(plain, {}), 0);
  DestroyWindow(plain);
}

}  // namespace
