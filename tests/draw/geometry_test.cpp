// Matrices, transforms about a centre, and rounded outlines.
#include <gtest/gtest.h>

#include "draw/brush.h"
#include "draw/path.h"
#include "tests/draw/draw_fixtures.h"

namespace {

// Where the graphics' world transform sends `point`.
PointF ToDevice(Graphics& graphics, PointF point) {
  // Maps from world to device coordinates, so the result is where the point lands on the surface.
  std::vector<PointF> points = {point};
  EXPECT_TRUE(graphics.TransformPoints(Gdiplus::CoordinateSpaceDevice, Gdiplus::CoordinateSpaceWorld, points));
  return points[0];
}

void ExpectNear(PointF actual, PointF expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

TEST(TransformAbout, ScaleAndRotateKeepTheCentreInBothOrders) {
  // Both orders must keep the centre fixed; each transform here is applied to the identity, where
  // prepend and append agree.
  for (MatrixOrder order : {Gdiplus::MatrixOrderPrepend, Gdiplus::MatrixOrderAppend}) {
    SCOPED_TRACE(order);
    BitmapSurface surface(4, 4);
    Graphics& graphics = surface.graphics();
    ASSERT_TRUE(graphics.ScaleTransformAt(2, 2, {10, 10}, order));
    ExpectNear(ToDevice(graphics, {10, 10}), {10, 10});
    // Scale 2 about (10, 10) doubles the offset from the centre: (11, 10), one to the right, goes
    // to (12, 10).
    ExpectNear(ToDevice(graphics, {11, 10}), {12, 10});

    // Reset first, so the rotation is not composed with the scale.
    ASSERT_TRUE(graphics.ResetTransform());
    ASSERT_TRUE(graphics.RotateTransformAt(90, {10, 10}, order));
    ExpectNear(ToDevice(graphics, {10, 10}), {10, 10});
    // In y-down device space a 90° turn sends the offset (2, 0) to (0, 2), so (12, 10) lands on
    // (10, 12).
    ExpectNear(ToDevice(graphics, {12, 10}), {10, 12});
  }
}

TEST(TransformAbout, MatricesAndBrushesTurnAboutTheirCentreToo) {
  for (MatrixOrder order : {Gdiplus::MatrixOrderPrepend, Gdiplus::MatrixOrderAppend}) {
    Matrix matrix;
    ASSERT_TRUE(matrix.CreateMatrix());
    ASSERT_TRUE(matrix.RotateMatrixAt(90, {5, 5}, order));
    std::vector<PointF> points = {{5, 5}, {6, 5}};
    ASSERT_TRUE(matrix.TransformMatrixPoints(points));
    ExpectNear(points[0], {5, 5});
    // (6, 5) turns to (5, 6) the same way as in the graphics case.
    ExpectNear(points[1], {5, 6});

    GraphicsPath path;
    ASSERT_TRUE(path.CreatePath());
    ASSERT_TRUE(path.AddPathRectangle(0, 0, 10, 10));
    PathGradientBrush brush;
    ASSERT_TRUE(brush.CreatePathGradientFromPath(path));
    // Only the centre's image is checked: turning about (5, 5) must leave that point in place.
    ASSERT_TRUE(brush.RotatePathGradientTransformAt(90, {5, 5}, order));
    Matrix transform;
    ASSERT_TRUE(brush.GetPathGradientTransform(transform));
    std::vector<PointF> centre = {{5, 5}};
    ASSERT_TRUE(transform.TransformMatrixPoints(centre));
    ExpectNear(centre[0], {5, 5});
  }
}

TEST(MatrixElements, ResetAndOffsets) {
  Matrix matrix;
  ASSERT_TRUE(matrix.CreateMatrix());
  ASSERT_TRUE(matrix.TranslateMatrix(5, 7));
  EXPECT_FLOAT_EQ(matrix.GetOffsetX(), 5);
  EXPECT_FLOAT_EQ(matrix.GetOffsetY(), 7);
  // A rotation after the translation keeps the matrix away from the identity until ResetMatrix.
  ASSERT_TRUE(matrix.RotateMatrix(30));
  EXPECT_FALSE(matrix.IsMatrixIdentity());
  ASSERT_TRUE(matrix.ResetMatrix());
  EXPECT_TRUE(matrix.IsMatrixIdentity());
}

TEST(MatrixElements, GettersFillAnEmptyTargetMatrix) {
  BitmapSurface surface(4, 4);
  ASSERT_TRUE(surface.graphics().TranslateTransform(5, 7));
  Matrix transform;  // empty: the getter makes it first
  ASSERT_TRUE(surface.graphics().GetTransform(transform));
  EXPECT_FLOAT_EQ(transform.GetOffsetX(), 5);
  EXPECT_FLOAT_EQ(transform.GetOffsetY(), 7);

  Region clip;
  // The arguments are x, y, width and height, so the clip covers pixels 1 and 2 on each axis, as
  // the four checks below show.
  ASSERT_TRUE(surface.graphics().SetClipRectI(1, 1, 2, 2));
  ASSERT_TRUE(surface.graphics().GetClip(clip));
  EXPECT_TRUE(clip.IsVisibleRegionPointI(1, 1));
  EXPECT_TRUE(clip.IsVisibleRegionPointI(2, 2));
  EXPECT_FALSE(clip.IsVisibleRegionPointI(0, 0));
  EXPECT_FALSE(clip.IsVisibleRegionPointI(3, 3));
}

std::vector<PointF> RoundRectanglePoints(float width, float height, float percent) {
  GraphicsPath path;
  EXPECT_TRUE(path.CreatePath());
  path.AddPathRoundRectangle(0, 0, width, height, percent);
  std::vector<PointF> points;
  // A path with no points gives an empty vector without asking GDI+ for its points.
  if (path.GetPointCount() > 0) {
    EXPECT_TRUE(path.GetPathPoints(points));
  }
  return points;
}

bool SamePoints(const std::vector<PointF>& a, const std::vector<PointF>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Exact comparison on purpose: two percents clamped to the same value must build the very same
    // points.
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

TEST(RoundRectangle, PercentNotPositiveIsOneAndAboveAHundredIsAHundred) {
  // 0 and −5 act as 1 and 150 as 100, while 0.5 keeps its own value.
  EXPECT_TRUE(SamePoints(RoundRectanglePoints(200, 100, 0), RoundRectanglePoints(200, 100, 1)));
  EXPECT_FALSE(SamePoints(RoundRectanglePoints(200, 100, 0.5f), RoundRectanglePoints(200, 100, 1)))
      << "a small positive percent is not raised";
  EXPECT_TRUE(SamePoints(RoundRectanglePoints(200, 100, -5), RoundRectanglePoints(200, 100, 1)));
  EXPECT_TRUE(SamePoints(RoundRectanglePoints(200, 100, 150), RoundRectanglePoints(200, 100, 100)));
  EXPECT_FALSE(SamePoints(RoundRectanglePoints(200, 100, 20), RoundRectanglePoints(200, 100, 100)));
}

TEST(RoundRectangle, NothingIsAddedForAnEmptyRectangle) {
  // Each case has one side zero or negative.
  for (auto [width, height] : {std::pair{0.0f, 10.0f}, {10.0f, 0.0f}, {-4.0f, 10.0f}}) {
    GraphicsPath path;
    ASSERT_TRUE(path.CreatePath());
    EXPECT_FALSE(path.AddPathRoundRectangle(0, 0, width, height, 20));
    EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
    EXPECT_EQ(path.GetPointCount(), 0);
  }
  EXPECT_FALSE(RoundRectanglePoints(3, 3, 10).empty()) << "tiny corners still make an outline";
}

// Fills a rounded outline and reports which of the given pixels are painted.
Argb FilledOutlinePixel(int corner, int x, int y) {
  // A 40 × 20 surface, clear at first, is filled opaque blue inside the outline; the pixel read
  // shows whether the fill reached it.
  BitmapSurface surface(40, 20);
  GraphicsPath path;
  EXPECT_TRUE(path.CreatePath());
  EXPECT_TRUE(path.AddPathRoundedOutline(0, 0, 40, 20, corner));
  SolidBrush brush;
  EXPECT_TRUE(brush.CreateSolidFill(0xFF0000FF));
  EXPECT_TRUE(surface.graphics().FillPath(brush, path));
  return surface.Pixel(x, y);
}

TEST(RoundedOutline, TheCornerIsClampedToTheSmallerSide) {
  // A corner of 500 is clamped to 20, the height: the middle fills, the corner pixel stays clear,
  // and (20, 1) near the top still fills.
  EXPECT_EQ(FilledOutlinePixel(500, 20, 10), 0xFF0000FFu) << "a huge corner still fills the middle";
  EXPECT_EQ(FilledOutlinePixel(500, 0, 0), kTransparent);
  EXPECT_EQ(FilledOutlinePixel(500, 20, 1), 0xFF0000FFu) << "corner 20 leaves the top edge straight";
  EXPECT_EQ(FilledOutlinePixel(0, 1, 1), 0xFF0000FFu) << "corner 1 is a sharp corner";

  GraphicsPath path;
  ASSERT_TRUE(path.CreatePath());
  // A zero width adds no points and reports failure.
  EXPECT_FALSE(path.AddPathRoundedOutline(0, 0, 0, 20, 5));
  EXPECT_EQ(path.GetPointCount(), 0);
}

}  // namespace
