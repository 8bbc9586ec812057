/*
 * Implements Matrix, GraphicsPath and Region on top of the GDI+ flat API reached through Gdip().
 * Most methods are one flat-API call wrapped by a helper picked by the call's shape: Create or
 * CreateInto when a new handle is written through `out`, Check for a returned Status, Read or
 * ReadFlag for an out-value, and WithArray or WithArrayInPlace for point and rectangle arrays.
 * Arguments the wrapper can judge itself go to RejectArgument before GDI+ is called. Objects of
 * other classes become handles through the native_handles functions, and layer records are
 * converted to GDI+ records before each call and back afterwards.
 */
#include "draw/path.h"

#include <algorithm>

#include "draw/native_handles.h"

// ---- Matrix ----

Status Matrix::DestroyNative(void* handle) { return Gdip().GdipDeleteMatrix(static_cast<gp::GpMatrix*>(handle)); }

// Create gets a lambda that lets GdipCreateMatrix write the new handle through `out`; GDI+ starts
// the new matrix as the identity.
bool Matrix::CreateMatrix() {
  return Create<gp::GpMatrix>([](auto out) { return Gdip().GdipCreateMatrix(out); });
}

// The six values are captured by reference and passed in the m11, m12, m21, m22, dx, dy order that
// the header states.
bool Matrix::CreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy) {
  return Create<gp::GpMatrix>([&](auto out) { return Gdip().GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, out); });
}

// The rectangle and the three corners are first copied into GDI+ records on the stack; the lambda
// captures them by reference, which works because these locals live until Create returns.
bool Matrix::CreateMatrix3(const RectF& rect, const PointF (&points)[3]) {
  gp::RectF area = ToGdi(rect);
  gp::PointF corners[3] = {ToGdi(points[0]), ToGdi(points[1]), ToGdi(points[2])};
  return Create<gp::GpMatrix>([&](auto out) { return Gdip().GdipCreateMatrix3(&area, corners, out); });
}

// Integer twin of CreateMatrix3, built with the same local copies.
bool Matrix::CreateMatrix3I(const Rect& rect, const Point (&points)[3]) {
  gp::Rect area = ToGdi(rect);
  gp::Point corners[3] = {ToGdi(points[0]), ToGdi(points[1]), ToGdi(points[2])};
  return Create<gp::GpMatrix>([&](auto out) { return Gdip().GdipCreateMatrix3I(&area, corners, out); });
}

// The clone's handle is written into `target` through CreateInto; this matrix is only read.
bool Matrix::CloneMatrix(Matrix& target) {
  return CreateInto<gp::GpMatrix>(target, [&](auto out) { return Gdip().GdipCloneMatrix(native(), out); });
}

bool Matrix::SetMatrixElements(float m11, float m12, float m21, float m22, float dx, float dy) {
  return Check(Gdip().GdipSetMatrixElements(native(), m11, m12, m21, m22, dx, dy));
}

// Reads into a zeroed local array first, so `elements` is left as it was when the call fails; on
// success it holds exactly six values.
bool Matrix::GetMatrixElements(std::vector<float>& elements) {
  float values[6] = {};
  if (!Check(Gdip().GdipGetMatrixElements(native(), values))) return false;
  elements.assign(values, values + 6);
  return true;
}

// With the default kPrepend, `other` is applied to points before this matrix's existing transform;
// kAppend applies it after.
bool Matrix::MultiplyMatrix(const Matrix& other, MatrixOrder order) {
  return Check(Gdip().GdipMultiplyMatrix(native(), MatrixOf(other), order));
}

bool Matrix::TranslateMatrix(float dx, float dy, MatrixOrder order) {
  return Check(Gdip().GdipTranslateMatrix(native(), dx, dy, order));
}

// Index 4 of the six elements is dx: for elements {1, 0, 0, 1, 15, -3} this returns 15. A failed
// read also gives 0, so 0 alone does not tell a failure from a zero offset.
float Matrix::GetOffsetX() {
  std::vector<float> elements;
  return GetMatrixElements(elements) ? elements[4] : 0.0f;
}

// Index 5 is dy, so the same elements {1, 0, 0, 1, 15, -3} give -3, with the same 0 on failure.
float Matrix::GetOffsetY() {
  std::vector<float> elements;
  return GetMatrixElements(elements) ? elements[5] : 0.0f;
}

// GDI+ takes the angle in degrees.
bool Matrix::RotateMatrix(float angle, MatrixOrder order) {
  return Check(Gdip().GdipRotateMatrix(native(), angle, order));
}

// Both lambdas act on this matrix's own handle: one translates, one rotates. TransformAbout
// receives the centre and order and chooses the offsets and order each step is called with; its
// Status goes through Check.
bool Matrix::RotateMatrixAt(float angle, PointF centre, MatrixOrder order) {
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateMatrix(native(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipRotateMatrix(native(), angle, o); }));
}

// Fails for a singular matrix; IsMatrixInvertible can be asked first.
bool Matrix::InvertMatrix() { return Check(Gdip().GdipInvertMatrix(native())); }

bool Matrix::ScaleMatrix(float sx, float sy, MatrixOrder order) {
  return Check(Gdip().GdipScaleMatrix(native(), sx, sy, order));
}

// Same scheme as RotateMatrixAt, with the scaling step in place of the rotation.
bool Matrix::ScaleMatrixAt(float sx, float sy, PointF centre, MatrixOrder order) {
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateMatrix(native(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipScaleMatrix(native(), sx, sy, o); }));
}

bool Matrix::ShearMatrix(float shear_x, float shear_y, MatrixOrder order) {
  return Check(Gdip().GdipShearMatrix(native(), shear_x, shear_y, order));
}

// Resets by writing the identity elements 1, 0, 0, 1, 0, 0, so the result is that of
// SetMatrixElements.
bool Matrix::ResetMatrix() { return SetMatrixElements(1, 0, 0, 1, 0, 0); }

// WithArrayInPlace hands GDI+ the points as a GDI+ array with its INT count, and the transformed
// values replace `points`: with dx 15 and dy -3 on the identity, (1, 1) becomes (16, -2).
bool Matrix::TransformMatrixPoints(std::vector<PointF>& points) {
  return WithArrayInPlace<gp::PointF>(
      points, [&](gp::PointF* data, INT count) { return Gdip().GdipTransformMatrixPoints(native(), data, count); });
}

bool Matrix::TransformMatrixPointsI(std::vector<Point>& points) {
  return WithArrayInPlace<gp::Point>(
      points, [&](gp::Point* data, INT count) { return Gdip().GdipTransformMatrixPointsI(native(), data, count); });
}

// A vector transform leaves out dx and dy: with the identity plus offsets 15 and -3, (1, 1) stays
// (1, 1).
bool Matrix::VectorTransformMatrixPoints(std::vector<PointF>& points) {
  return WithArrayInPlace<gp::PointF>(points, [&](gp::PointF* data, INT count) {
    return Gdip().GdipVectorTransformMatrixPoints(native(), data, count);
  });
}

bool Matrix::VectorTransformMatrixPointsI(std::vector<Point>& points) {
  return WithArrayInPlace<gp::Point>(points, [&](gp::Point* data, INT count) {
    return Gdip().GdipVectorTransformMatrixPointsI(native(), data, count);
  });
}

// ReadFlag turns the BOOL written by GDI+ into the bool returned here.
bool Matrix::IsMatrixInvertible() {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsMatrixInvertible(native(), out); });
}

bool Matrix::IsMatrixIdentity() {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsMatrixIdentity(native(), out); });
}

// Compares against the handle of `other`, taken through MatrixOf.
bool Matrix::IsMatrixEqual(const Matrix& other) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsMatrixEqual(native(), MatrixOf(other), out); });
}

// ---- GraphicsPath ----

Status GraphicsPath::DestroyNative(void* handle) { return Gdip().GdipDeletePath(static_cast<gp::GpPath*>(handle)); }

// The fill mode decides which areas of overlapping figures count as inside; the header defaults it
// to FillModeAlternate.
bool GraphicsPath::CreatePath(FillMode mode) {
  return Create<gp::GpPath>([&](auto out) { return Gdip().GdipCreatePath(mode, out); });
}

// Rejects an empty point list or fewer type bytes than points before GDI+ is called. The count
// passed is points.size(), so with 3 points and 5 type bytes only the first 3 types are read. The
// converted copy stays alive through the Create call that reads it.
bool GraphicsPath::CreatePath2(const std::vector<PointF>& points, const ByteSet& types, FillMode mode) {
  if (points.empty() || types.size() < points.size()) return RejectArgument();
  std::vector<gp::PointF> copy = CopyRecords<gp::PointF>(points);
  return Create<gp::GpPath>([&](auto out) {
    return Gdip().GdipCreatePath2(copy.data(), types.data(), static_cast<INT>(copy.size()), mode, out);
  });
}

// Integer twin of CreatePath2 with the same checks on points and types.
bool GraphicsPath::CreatePath2I(const std::vector<Point>& points, const ByteSet& types, FillMode mode) {
  if (points.empty() || types.size() < points.size()) return RejectArgument();
  std::vector<gp::Point> copy = CopyRecords<gp::Point>(points);
  return Create<gp::GpPath>([&](auto out) {
    return Gdip().GdipCreatePath2I(copy.data(), types.data(), static_cast<INT>(copy.size()), mode, out);
  });
}

// The clone's handle is written into `target` through CreateInto; this path is only read.
bool GraphicsPath::ClonePath(GraphicsPath& target) {
  return CreateInto<gp::GpPath>(target, [&](auto out) { return Gdip().GdipClonePath(native(), out); });
}

bool GraphicsPath::ResetPath() { return Check(Gdip().GdipResetPath(native())); }

// Read returns the mode GDI+ writes through `out`.
FillMode GraphicsPath::GetPathFillMode() {
  return Read<FillMode>([&](auto out) { return Gdip().GdipGetPathFillMode(native(), out); });
}

bool GraphicsPath::SetPathFillMode(FillMode mode) { return Check(Gdip().GdipSetPathFillMode(native(), mode)); }

// GetLastStatus is checked right after GetPointCount, so a failed count read returns false before
// any buffer is sized from it.
bool GraphicsPath::GetPathData(std::vector<PointF>& points, ByteSet& types) {
  int count = GetPointCount();
  if (GetLastStatus() != gp::Ok) return false;
  std::vector<gp::PointF> read_points(static_cast<std::size_t>(count));
  ByteSet read_types(static_cast<std::size_t>(count));
  // An empty path skips the GDI+ call, and both outputs become empty with a true result.
  if (count > 0) {
    // GDI+'s PathData layout, without the SDK struct's destructor that frees its arrays.
    struct {
      INT count;
      gp::PointF* points;
      BYTE* types;
    } data = {count, read_points.data(), read_types.data()};
    // GDI+ fills the two vectors through the struct's pointers, with the struct's count telling it
    // how many entries fit.
    if (!Check(Gdip().GdipGetPathData(native(), reinterpret_cast<gp::GpPathData*>(&data)))) return false;
  }
  // The outputs are replaced only here, after every read succeeded, so a failure leaves the
  // caller's vectors unchanged.
  points = CopyRecords<PointF>(read_points);
  types = std::move(read_types);
  return true;
}

// Without `count` the current point count is used. A size below 1, including an empty path with no
// `count`, is rejected; with `count` 4 exactly four type bytes are read.
bool GraphicsPath::GetPathTypes(ByteSet& types, std::optional<int> count) {
  int size = count.value_or(GetPointCount());
  if (size < 1) return RejectArgument();
  ByteSet read(static_cast<std::size_t>(size));
  if (!Check(Gdip().GdipGetPathTypes(native(), read.data(), size))) return false;
  types = std::move(read);
  return true;
}

// Same sizing rule as GetPathTypes; `points` is replaced only after a successful read.
bool GraphicsPath::GetPathPoints(std::vector<PointF>& points, std::optional<int> count) {
  int size = count.value_or(GetPointCount());
  if (size < 1) return RejectArgument();
  std::vector<gp::PointF> read(static_cast<std::size_t>(size));
  if (!Check(Gdip().GdipGetPathPoints(native(), read.data(), size))) return false;
  points = CopyRecords<PointF>(read);
  return true;
}

// Integer twin of GetPathPoints, with the same sizing rule.
bool GraphicsPath::GetPathPointsI(std::vector<Point>& points, std::optional<int> count) {
  int size = count.value_or(GetPointCount());
  if (size < 1) return RejectArgument();
  std::vector<gp::Point> read(static_cast<std::size_t>(size));
  if (!Check(Gdip().GdipGetPathPointsI(native(), read.data(), size))) return false;
  points = CopyRecords<Point>(read);
  return true;
}

// StartPathFigure keeps the next segment from joining the previous one; the two close calls join
// the last point of the current figure, or of every figure, to its first.
bool GraphicsPath::StartPathFigure() { return Check(Gdip().GdipStartPathFigure(native())); }
bool GraphicsPath::ClosePathFigure() { return Check(Gdip().GdipClosePathFigure(native())); }
bool GraphicsPath::ClosePathFigures() { return Check(Gdip().GdipClosePathFigures(native())); }
// Markers split the path into sections; ClearPathMarkers removes all of them.
bool GraphicsPath::SetPathMarker() { return Check(Gdip().GdipSetPathMarker(native())); }
bool GraphicsPath::ClearPathMarkers() { return Check(Gdip().GdipClearPathMarkers(native())); }
bool GraphicsPath::ReversePath() { return Check(Gdip().GdipReversePath(native())); }

// FromGdi converts the point that Read obtains from GDI+.
PointF GraphicsPath::GetPathLastPoint() {
  return FromGdi(Read<gp::PointF>([&](auto out) { return Gdip().GdipGetPathLastPoint(native(), out); }));
}

// Lines added in the same figure are joined to the segment before them.
bool GraphicsPath::AddPathLine(float x1, float y1, float x2, float y2) {
  return Check(Gdip().GdipAddPathLine(native(), x1, y1, x2, y2));
}

bool GraphicsPath::AddPathLineI(int x1, int y1, int x2, int y2) {
  return Check(Gdip().GdipAddPathLineI(native(), x1, y1, x2, y2));
}

// WithArray converts the points into a GDI+ array and passes it with its INT count; the lines run
// from point to point in order.
bool GraphicsPath::AddPathLine2(const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipAddPathLine2(native(), data, count); });
}

bool GraphicsPath::AddPathLine2I(const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipAddPathLine2I(native(), data, count); });
}

// The arc is part of the ellipse in the given bounding box; start and sweep are in degrees.
bool GraphicsPath::AddPathArc(float x, float y, float width, float height, float start, float sweep) {
  return Check(Gdip().GdipAddPathArc(native(), x, y, width, height, start, sweep));
}

bool GraphicsPath::AddPathArcI(int x, int y, int width, int height, float start, float sweep) {
  return Check(Gdip().GdipAddPathArcI(native(), x, y, width, height, start, sweep));
}

// A start point, two control points and an end point.
bool GraphicsPath::AddPathBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  return Check(Gdip().GdipAddPathBezier(native(), x1, y1, x2, y2, x3, y3, x4, y4));
}

bool GraphicsPath::AddPathBezierI(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return Check(Gdip().GdipAddPathBezierI(native(), x1, y1, x2, y2, x3, y3, x4, y4));
}

// GDI+ reads the first four points as one curve and each further three as another, so the list
// holds 3n + 1 points.
bool GraphicsPath::AddPathBeziers(const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipAddPathBeziers(native(), data, count); });
}

bool GraphicsPath::AddPathBeziersI(const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipAddPathBeziersI(native(), data, count); });
}

// A cardinal spline passing through every point, with the default tension.
bool GraphicsPath::AddPathCurve(const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipAddPathCurve(native(), data, count); });
}

bool GraphicsPath::AddPathCurve2(const std::vector<PointF>& points, float tension) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipAddPathCurve2(native(), data, count, tension); });
}

// Needs offset + segments < points.size(): with 4 points, offset 1 and segments 2 pass (3 < 4),
// while segments 3 is rejected (4 >= 4), before GDI+ is called. A negative offset or fewer than
// one segment is rejected as well.
bool GraphicsPath::AddPathCurve3(const std::vector<PointF>& points, int offset, int segments, float tension) {
  if (offset < 0 || segments < 1 || static_cast<std::size_t>(offset) + segments >= points.size()) return RejectArgument();
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipAddPathCurve3(native(), data, count, offset, segments, tension);
  });
}

bool GraphicsPath::AddPathCurveI(const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipAddPathCurveI(native(), data, count); });
}

bool GraphicsPath::AddPathCurve2I(const std::vector<Point>& points, float tension) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipAddPathCurve2I(native(), data, count, tension); });
}

// Integer twin of AddPathCurve3, with the same range check.
bool GraphicsPath::AddPathCurve3I(const std::vector<Point>& points, int offset, int segments, float tension) {
  if (offset < 0 || segments < 1 || static_cast<std::size_t>(offset) + segments >= points.size()) return RejectArgument();
  return WithArray<gp::Point>(points, [&](auto data, INT count) {
    return Gdip().GdipAddPathCurve3I(native(), data, count, offset, segments, tension);
  });
}

// Like AddPathCurve, but the spline also runs from the last point back to the first, closing the
// figure.
bool GraphicsPath::AddPathClosedCurve(const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipAddPathClosedCurve(native(), data, count); });
}

bool GraphicsPath::AddPathClosedCurve2(const std::vector<PointF>& points, float tension) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipAddPathClosedCurve2(native(), data, count, tension);
  });
}

bool GraphicsPath::AddPathClosedCurveI(const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipAddPathClosedCurveI(native(), data, count); });
}

bool GraphicsPath::AddPathClosedCurve2I(const std::vector<Point>& points, float tension) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) {
    return Gdip().GdipAddPathClosedCurve2I(native(), data, count, tension);
  });
}

// Adds the rectangle as a closed figure of its own.
bool GraphicsPath::AddPathRectangle(float x, float y, float width, float height) {
  return Check(Gdip().GdipAddPathRectangle(native(), x, y, width, height));
}

// The negated comparisons also reject NaN sizes, which plain <= tests would let through, and turn
// a NaN percent into 1.
bool GraphicsPath::AddPathRoundRectangle(float x, float y, float width, float height, float percent) {
  if (!(width > 0) || !(height > 0)) return RejectArgument();
  if (!(percent > 0)) percent = 1;  // a small positive percent is kept
  percent = std::min(percent, 100.0f);
  // At least one unit, so a small rectangle still gets (tiny) arcs instead of a failure.
  float arc_width = std::max(1.0f, static_cast<float>(static_cast<int>(width * percent / 100)));
  float arc_height = std::max(1.0f, static_cast<float>(static_cast<int>(height * percent / 100)));
  // The four quarter arcs go clockwise from the top-right corner, and GDI+ joins each to the next
  // along the edges. The && chain stops at the first failure, which leaves the arcs already added
  // in the path.
  return AddPathArc(x + width - arc_width, y, arc_width, arc_height, 270, 90) &&
         AddPathArc(x + width - arc_width, y + height - arc_height, arc_width, arc_height, 0, 90) &&
         AddPathArc(x, y + height - arc_height, arc_width, arc_height, 90, 90) &&
         AddPathArc(x, y, arc_width, arc_height, 180, 90) && ClosePathFigure();
}

// The size check comes first because std::clamp below needs its lower bound 1 to be at most the
// upper bound.
bool GraphicsPath::AddPathRoundedOutline(int x, int y, int width, int height, int corner) {
  if (width <= 0 || height <= 0) return RejectArgument();
  // Width 30, height 20 and corner 50 give min(100, 30, 20) = 20, so side 20; a corner of 0 or
  // less becomes 1.
  int side = std::clamp(corner, 1, std::min({100, width, height}));
  // After the four arcs an explicit line runs along the top edge, from the end of the top-left arc
  // to the start of the top-right arc, before the figure is closed.
  return AddPathArcI(x + width - side, y, side, side, 270, 90) &&
         AddPathArcI(x + width - side, y + height - side, side, side, 0, 90) &&
         AddPathArcI(x, y + height - side, side, side, 90, 90) && AddPathArcI(x, y, side, side, 180, 90) &&
         AddPathLine(x + side / 2.0f, static_cast<float>(y), x + width - side / 2.0f, static_cast<float>(y)) &&
         ClosePathFigure();
}

// Each rectangle is added as a separate closed figure, through WithArray.
bool GraphicsPath::AddPathRectangles(const std::vector<RectF>& rects) {
  return WithArray<gp::RectF>(rects, [&](auto data, INT count) { return Gdip().GdipAddPathRectangles(native(), data, count); });
}

bool GraphicsPath::AddPathRectangleI(int x, int y, int width, int height) {
  return Check(Gdip().GdipAddPathRectangleI(native(), x, y, width, height));
}

bool GraphicsPath::AddPathRectanglesI(const std::vector<Rect>& rects) {
  return WithArray<gp::Rect>(rects, [&](auto data, INT count) { return Gdip().GdipAddPathRectanglesI(native(), data, count); });
}

// The ellipse fills the bounding box given by x, y, width and height.
bool GraphicsPath::AddPathEllipse(float x, float y, float width, float height) {
  return Check(Gdip().GdipAddPathEllipse(native(), x, y, width, height));
}

bool GraphicsPath::AddPathEllipseI(int x, int y, int width, int height) {
  return Check(Gdip().GdipAddPathEllipseI(native(), x, y, width, height));
}

// The pie is an arc of the ellipse in the box plus two lines to its centre.
bool GraphicsPath::AddPathPie(float x, float y, float width, float height, float start, float sweep) {
  return Check(Gdip().GdipAddPathPie(native(), x, y, width, height, start, sweep));
}

bool GraphicsPath::AddPathPieI(int x, int y, int width, int height, float start, float sweep) {
  return Check(Gdip().GdipAddPathPieI(native(), x, y, width, height, start, sweep));
}

// The points form one polygon, closed from the last point back to the first.
bool GraphicsPath::AddPathPolygon(const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipAddPathPolygon(native(), data, count); });
}

bool GraphicsPath::AddPathPolygonI(const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipAddPathPolygonI(native(), data, count); });
}

// With `connect` true, the first figure of `other` is joined to the current figure of this path
// instead of starting a new one.
bool GraphicsPath::AddPathPath(const GraphicsPath& other, bool connect) {
  return Check(Gdip().GdipAddPathPath(native(), PathOf(other), connect));
}

// Shared by both float string overloads: the layout is converted to a GDI+ record, the text length
// is passed as an INT, and FormatOf turns a null format pointer into a null handle.
bool GraphicsPath::AddWideString(const WideText& text, const FontFamily& family, int style, float em_size,
                                 const RectF& layout, const StringFormat* format) {
  gp::RectF rect = ToGdi(layout);
  return Check(Gdip().GdipAddPathString(native(), text.c_str(), static_cast<INT>(text.size()), FamilyOf(family), style,
                                        em_size, &rect, FormatOf(format)));
}

// Integer-layout twin of AddWideString, shared by AddPathStringI and AddPathStringIW.
bool GraphicsPath::AddWideStringI(const WideText& text, const FontFamily& family, int style, float em_size,
                                  const Rect& layout, const StringFormat* format) {
  gp::Rect rect = ToGdi(layout);
  return Check(Gdip().GdipAddPathStringI(native(), text.c_str(), static_cast<INT>(text.size()), FamilyOf(family),
                                         style, em_size, &rect, FormatOf(format)));
}

// Text is turned into a WideText with TextToWide before the shared call.
bool GraphicsPath::AddPathString(const Text& text, const FontFamily& family, int style, float em_size,
                                 const RectF& layout, const StringFormat* format) {
  return AddWideString(TextToWide(text), family, style, em_size, layout, format);
}

// The ByteSet text goes through WideFromBytes into the same shared call.
bool GraphicsPath::AddPathStringW(const ByteSet& text, const FontFamily& family, int style, float em_size,
                                  const RectF& layout, const StringFormat* format) {
  return AddWideString(WideFromBytes(text), family, style, em_size, layout, format);
}

bool GraphicsPath::AddPathStringI(const Text& text, const FontFamily& family, int style, float em_size,
                                  const Rect& layout, const StringFormat* format) {
  return AddWideStringI(TextToWide(text), family, style, em_size, layout, format);
}

bool GraphicsPath::AddPathStringIW(const ByteSet& text, const FontFamily& family, int style, float em_size,
                                   const Rect& layout, const StringFormat* format) {
  return AddWideStringI(WideFromBytes(text), family, style, em_size, layout, format);
}

// MatrixOf of a null pointer gives a null matrix handle.
bool GraphicsPath::TransformPath(const Matrix* matrix) {
  return Check(Gdip().GdipTransformPath(native(), MatrixOf(matrix)));
}

// Turns curves into line segments; `flatness` is the largest allowed gap between a curve and its
// replacement.
bool GraphicsPath::FlattenPath(const Matrix* matrix, float flatness) {
  return Check(Gdip().GdipFlattenPath(native(), MatrixOf(matrix), flatness));
}

// Replaces the path with the outline a stroke of `pen` would cover.
bool GraphicsPath::WidenPath(const Pen& pen, const Matrix* matrix, float flatness) {
  return Check(Gdip().GdipWidenPath(native(), PenOf(pen), MatrixOf(matrix), flatness));
}

// Replaces the path with its outline under the winding fill rule.
bool GraphicsPath::WindingModeOutline(const Matrix* matrix, float flatness) {
  return Check(Gdip().GdipWindingModeOutline(native(), MatrixOf(matrix), flatness));
}

// The source rectangle is passed to GDI+ as four separate numbers, not as a record.
bool GraphicsPath::WarpPath(const Matrix* matrix, const std::vector<PointF>& points, const RectF& source,
                            gp::WarpMode mode, float flatness) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipWarpPath(native(), MatrixOf(matrix), data, count, source.x, source.y, source.width,
                               source.height, mode, flatness);
  });
}

// Read returns the INT that GDI+ writes through `out`.
int GraphicsPath::GetPointCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetPointCount(native(), out); });
}

// The pen is converted with NativeOf directly because PenOf has only a reference overload; a null
// matrix or pen gives a null handle.
RectF GraphicsPath::GetPathWorldBounds(const Matrix* matrix, const Pen* pen) {
  return FromGdi(Read<gp::RectF>([&](auto out) {
    return Gdip().GdipGetPathWorldBounds(native(), out, MatrixOf(matrix), NativeOf<gp::GpPen>(pen));
  }));
}

// Integer twin of GetPathWorldBounds.
Rect GraphicsPath::GetPathWorldBoundsI(const Matrix* matrix, const Pen* pen) {
  return FromGdi(Read<gp::Rect>([&](auto out) {
    return Gdip().GdipGetPathWorldBoundsI(native(), out, MatrixOf(matrix), NativeOf<gp::GpPen>(pen));
  }));
}

// The path is tested as a filled area under its fill mode; a null `graphics` gives a null Graphics
// handle.
bool GraphicsPath::IsVisiblePathPoint(float x, float y, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisiblePathPoint(native(), x, y, GraphicsOf(graphics), out); });
}

bool GraphicsPath::IsVisiblePathPointI(int x, int y, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisiblePathPointI(native(), x, y, GraphicsOf(graphics), out); });
}

// Tests the area covered by a stroke of `pen` along the path, not the filled interior.
bool GraphicsPath::IsOutlineVisiblePathPoint(float x, float y, const Pen& pen, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) {
    return Gdip().GdipIsOutlineVisiblePathPoint(native(), x, y, PenOf(pen), GraphicsOf(graphics), out);
  });
}

bool GraphicsPath::IsOutlineVisiblePathPointI(int x, int y, const Pen& pen, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) {
    return Gdip().GdipIsOutlineVisiblePathPointI(native(), x, y, PenOf(pen), GraphicsOf(graphics), out);
  });
}

// ---- Region ----

Status Region::DestroyNative(void* handle) { return Gdip().GdipDeleteRegion(static_cast<gp::GpRegion*>(handle)); }

// GDI+ writes the new region's handle through `out`.
bool Region::CreateRegion() {
  return Create<gp::GpRegion>([](auto out) { return Gdip().GdipCreateRegion(out); });
}

bool Region::CreateRegionRect(const RectF& rect) {
  gp::RectF area = ToGdi(rect);
  return Create<gp::GpRegion>([&](auto out) { return Gdip().GdipCreateRegionRect(&area, out); });
}

bool Region::CreateRegionRectI(const Rect& rect) {
  gp::Rect area = ToGdi(rect);
  return Create<gp::GpRegion>([&](auto out) { return Gdip().GdipCreateRegionRectI(&area, out); });
}

bool Region::CreateRegionPath(const GraphicsPath& path) {
  return Create<gp::GpRegion>([&](auto out) { return Gdip().GdipCreateRegionPath(PathOf(path), out); });
}

// Builds the region from the GDI region handle passed in.
bool Region::CreateRegionHrgn(HRGN region) {
  return Create<gp::GpRegion>([&](auto out) { return Gdip().GdipCreateRegionHrgn(region, out); });
}

// Empty data is rejected before GDI+ is called; the bytes have the layout that GetRegionData
// returns.
bool Region::CreateRegionRgnData(const ByteSet& data) {
  if (data.empty()) return RejectArgument();
  return Create<gp::GpRegion>([&](auto out) {
    return Gdip().GdipCreateRegionRgnData(data.data(), static_cast<INT>(data.size()), out);
  });
}

// The clone's handle is written into `target`; this region is only read.
bool Region::CloneRegion(Region& target) {
  return CreateInto<gp::GpRegion>(target, [&](auto out) { return Gdip().GdipCloneRegion(native(), out); });
}

// SetInfinite makes the region unbounded, and SetEmpty makes it contain nothing.
bool Region::SetInfinite() { return Check(Gdip().GdipSetInfinite(native())); }
bool Region::SetEmpty() { return Check(Gdip().GdipSetEmpty(native())); }

// The rectangle is converted to a GDI+ record and combined with this region under `mode`.
bool Region::CombineRegionRect(const RectF& rect, CombineMode mode) {
  gp::RectF area = ToGdi(rect);
  return Check(Gdip().GdipCombineRegionRect(native(), &area, mode));
}

bool Region::CombineRegionRectI(const Rect& rect, CombineMode mode) {
  gp::Rect area = ToGdi(rect);
  return Check(Gdip().GdipCombineRegionRectI(native(), &area, mode));
}

// The other region is passed by its handle through RegionOf.
bool Region::CombineRegionRegion(const Region& other, CombineMode mode) {
  return Check(Gdip().GdipCombineRegionRegion(native(), RegionOf(other), mode));
}

bool Region::CombineRegionPath(const GraphicsPath& path, CombineMode mode) {
  return Check(Gdip().GdipCombineRegionPath(native(), PathOf(path), mode));
}

bool Region::TranslateRegion(float dx, float dy) { return Check(Gdip().GdipTranslateRegion(native(), dx, dy)); }
bool Region::TranslateRegionI(int dx, int dy) { return Check(Gdip().GdipTranslateRegionI(native(), dx, dy)); }

// The matrix is passed by its handle through MatrixOf.
bool Region::TransformRegion(const Matrix& matrix) {
  return Check(Gdip().GdipTransformRegion(native(), MatrixOf(matrix)));
}

// FromGdi converts the bounds rectangle that Read obtains with the given Graphics.
RectF Region::GetRegionBounds(const Graphics& graphics) {
  return FromGdi(
      Read<gp::RectF>([&](auto out) { return Gdip().GdipGetRegionBounds(native(), GraphicsOf(graphics), out); }));
}

Rect Region::GetRegionBoundsI(const Graphics& graphics) {
  return FromGdi(
      Read<gp::Rect>([&](auto out) { return Gdip().GdipGetRegionBoundsI(native(), GraphicsOf(graphics), out); }));
}

// The UINT byte count from GDI+ is cast to int for the caller.
int Region::GetRegionDataSize() {
  return static_cast<int>(Read<UINT>([&](UINT* out) { return Gdip().GdipGetRegionDataSize(native(), out); }));
}

// A size of 0 or less, or a failed read, gives an empty result. The buffer is then cut to the
// count GDI+ reports, never past its size: 64 bytes asked with 60 reported leave 60.
ByteSet Region::GetRegionData() {
  int size = GetRegionDataSize();
  if (size <= 0) return {};
  ByteSet data(static_cast<std::size_t>(size));
  UINT filled = 0;
  if (!Check(Gdip().GdipGetRegionData(native(), data.data(), static_cast<UINT>(size), &filled))) return {};
  data.resize(std::min<std::size_t>(filled, data.size()));
  return data;
}

// Read returns the region handle GDI+ writes through `out`.
HRGN Region::GetRegionHRgn(const Graphics& graphics) {
  return Read<HRGN>([&](HRGN* out) { return Gdip().GdipGetRegionHRgn(native(), GraphicsOf(graphics), out); });
}

// The answer comes from GDI+ using the given Graphics, through ReadFlag.
bool Region::IsEmptyRegion(const Graphics& graphics) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsEmptyRegion(native(), GraphicsOf(graphics), out); });
}

bool Region::IsInfiniteRegion(const Graphics& graphics) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsInfiniteRegion(native(), GraphicsOf(graphics), out); });
}

bool Region::IsEqualRegion(const Region& other, const Graphics& graphics) {
  return ReadFlag(
      [&](BOOL* out) { return Gdip().GdipIsEqualRegion(native(), RegionOf(other), GraphicsOf(graphics), out); });
}

// A null `graphics` gives a null Graphics handle.
bool Region::IsVisibleRegionPoint(float x, float y, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisibleRegionPoint(native(), x, y, GraphicsOf(graphics), out); });
}

bool Region::IsVisibleRegionPointI(int x, int y, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisibleRegionPointI(native(), x, y, GraphicsOf(graphics), out); });
}

// The rectangle is passed as four separate numbers.
bool Region::IsVisibleRegionRect(float x, float y, float width, float height, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) {
    return Gdip().GdipIsVisibleRegionRect(native(), x, y, width, height, GraphicsOf(graphics), out);
  });
}

bool Region::IsVisibleRegionRectI(int x, int y, int width, int height, const Graphics* graphics) {
  return ReadFlag([&](BOOL* out) {
    return Gdip().GdipIsVisibleRegionRectI(native(), x, y, width, height, GraphicsOf(graphics), out);
  });
}

// Counts the rectangles that make up the region after `matrix` is applied.
int Region::GetRegionScansCount(const Matrix& matrix) {
  return static_cast<int>(
      Read<UINT>([&](UINT* out) { return Gdip().GdipGetRegionScansCount(native(), out, MatrixOf(matrix)); }));
}

// GetLastStatus is checked right after the count read, so a failed count returns false before the
// buffer is sized.
bool Region::GetRegionScans(const Matrix& matrix, std::vector<RectF>& rects) {
  int count = GetRegionScansCount(matrix);
  if (GetLastStatus() != gp::Ok) return false;
  std::vector<gp::RectF> read(static_cast<std::size_t>(count));
  INT filled = count;
  // `filled` starts at `count`, so if GDI+ leaves it unchanged all `count` records are kept; a
  // zero count skips the call.
  if (count > 0 && !Check(Gdip().GdipGetRegionScans(native(), read.data(), &filled, MatrixOf(matrix)))) return false;
  // Only the first `filled` records are kept, clamped to 0..count: count 5 and filled 3 give 3.
  read.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)));
  rects = CopyRecords<RectF>(read);
  return true;
}

// Integer twin of GetRegionScans, with the same count check and clamping.
bool Region::GetRegionScansI(const Matrix& matrix, std::vector<Rect>& rects) {
  int count = GetRegionScansCount(matrix);
  if (GetLastStatus() != gp::Ok) return false;
  std::vector<gp::Rect> read(static_cast<std::size_t>(count));
  INT filled = count;
  if (count > 0 && !Check(Gdip().GdipGetRegionScansI(native(), read.data(), &filled, MatrixOf(matrix)))) return false;
  read.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)));
  rects = CopyRecords<Rect>(read);
  return true;
}
