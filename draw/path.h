/*
 * Declares three move-only wrapper classes, each keeping one GDI+ handle in its DrawingObject base
 * and reading it back typed through a private native(). Most methods make one GDI+ call on that
 * handle and report it through a bool or a returned value. The classes work together through
 * handles: a GraphicsPath can be transformed, flattened or warped by a Matrix, and a Region can be
 * built from or combined with a GraphicsPath and transformed by a Matrix.
 */
#pragma once
// Geometry objects: outlines to fill, stroke and clip with (GraphicsPath), regions and
// matrices. Matrix elements are the six values m11, m12, m21, m22, dx, dy.
#include <optional>
#include <vector>

#include "draw/drawing_object.h"

class FontFamily;
class Graphics;
class Pen;
class StringFormat;

// Owns one GDI+ matrix; DestroyNative is the override that deletes it.
class Matrix : public DrawingObject {
 public:
  Matrix() = default;
  // The destructor calls Delete, so the handle is released with the wrapper.
  ~Matrix() override { Delete(); }
  // Only the moves are declared, so the implicit copy operations are deleted and a handle cannot
  // be shared by two wrappers through a copy.
  Matrix(Matrix&&) = default;
  Matrix& operator=(Matrix&&) = default;

  bool CreateMatrix();
  bool CreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy);
  // The matrix mapping `rect` onto the parallelogram of three points (upper-left,
  // upper-right, lower-left).
  bool CreateMatrix3(const RectF& rect, const PointF (&points)[3]);
  bool CreateMatrix3I(const Rect& rect, const Point (&points)[3]);
  bool CloneMatrix(Matrix& target);
  bool SetMatrixElements(float m11, float m12, float m21, float m22, float dx, float dy);
  // Replaces `elements` by the six elements.
  bool GetMatrixElements(std::vector<float>& elements);
  // Each transform below defaults to kPrepend, so the new step is applied to points before the
  // existing ones.
  bool MultiplyMatrix(const Matrix& other, MatrixOrder order = kPrepend);
  bool TranslateMatrix(float dx, float dy, MatrixOrder order = kPrepend);
  // Read the dx and dy elements, returning 0 when the read fails.
  float GetOffsetX();
  float GetOffsetY();
  bool RotateMatrix(float angle, MatrixOrder order = kPrepend);
  // Rotates about `centre` instead of the origin.
  bool RotateMatrixAt(float angle, PointF centre, MatrixOrder order = kPrepend);
  bool InvertMatrix();
  bool ScaleMatrix(float sx, float sy, MatrixOrder order = kPrepend);
  // Scales about `centre` instead of the origin.
  bool ScaleMatrixAt(float sx, float sy, PointF centre, MatrixOrder order = kPrepend);
  bool ShearMatrix(float shear_x, float shear_y, MatrixOrder order = kPrepend);
  // Sets the identity elements.
  bool ResetMatrix();
  // Transform the points in place.
  bool TransformMatrixPoints(std::vector<PointF>& points);
  bool TransformMatrixPointsI(std::vector<Point>& points);
  // Apply only the linear part of the matrix, without dx and dy, in place.
  bool VectorTransformMatrixPoints(std::vector<PointF>& points);
  bool VectorTransformMatrixPointsI(std::vector<Point>& points);
  bool IsMatrixInvertible();
  bool IsMatrixIdentity();
  bool IsMatrixEqual(const Matrix& other);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  // The stored handle seen as a GDI+ matrix, through As.
  Gdiplus::GpMatrix* native() const { return As<Gdiplus::GpMatrix>(); }
};

// Owns one GDI+ path of figures made of lines, curves, arcs and shapes. Each Add method extends
// the current figure or adds a closed one; the Get methods read back points and type bytes.
class GraphicsPath : public DrawingObject {
 public:
  GraphicsPath() = default;
  ~GraphicsPath() override { Delete(); }
  GraphicsPath(GraphicsPath&&) = default;
  GraphicsPath& operator=(GraphicsPath&&) = default;

  // The fill mode decides which parts of overlapping figures are inside.
  bool CreatePath(FillMode mode = Gdiplus::FillModeAlternate);
  // One type byte per point.
  bool CreatePath2(const std::vector<PointF>& points, const ByteSet& types, FillMode mode = Gdiplus::FillModeAlternate);
  bool CreatePath2I(const std::vector<Point>& points, const ByteSet& types, FillMode mode = Gdiplus::FillModeAlternate);
  bool ClonePath(GraphicsPath& target);
  bool ResetPath();
  FillMode GetPathFillMode();
  bool SetPathFillMode(FillMode mode);
  bool GetPathData(std::vector<PointF>& points, ByteSet& types);
  // `count` defaults to the current point count, and a size below 1 is rejected; the output is
  // replaced only on success.
  bool GetPathTypes(ByteSet& types, std::optional<int> count = std::nullopt);
  bool GetPathPoints(std::vector<PointF>& points, std::optional<int> count = std::nullopt);
  bool GetPathPointsI(std::vector<Point>& points, std::optional<int> count = std::nullopt);
  bool StartPathFigure();
  bool ClosePathFigure();
  bool ClosePathFigures();
  bool SetPathMarker();
  bool ClearPathMarkers();
  bool ReversePath();
  // The last point added to the path.
  PointF GetPathLastPoint();

  bool AddPathLine(float x1, float y1, float x2, float y2);
  bool AddPathLineI(int x1, int y1, int x2, int y2);
  bool AddPathLine2(const std::vector<PointF>& points);
  bool AddPathLine2I(const std::vector<Point>& points);
  bool AddPathArc(float x, float y, float width, float height, float start, float sweep);
  bool AddPathArcI(int x, int y, int width, int height, float start, float sweep);
  bool AddPathBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
  bool AddPathBezierI(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  bool AddPathBeziers(const std::vector<PointF>& points);
  bool AddPathBeziersI(const std::vector<Point>& points);
  bool AddPathCurve(const std::vector<PointF>& points);
  bool AddPathCurve2(const std::vector<PointF>& points, float tension);
  // Requires offset >= 0, segments >= 1 and offset + segments < points.size(); other values are
  // rejected before GDI+ is called.
  bool AddPathCurve3(const std::vector<PointF>& points, int offset, int segments, float tension);
  bool AddPathCurveI(const std::vector<Point>& points);
  bool AddPathCurve2I(const std::vector<Point>& points, float tension);
  bool AddPathCurve3I(const std::vector<Point>& points, int offset, int segments, float tension);
  bool AddPathClosedCurve(const std::vector<PointF>& points);
  bool AddPathClosedCurve2(const std::vector<PointF>& points, float tension);
  bool AddPathClosedCurveI(const std::vector<Point>& points);
  bool AddPathClosedCurve2I(const std::vector<Point>& points, float tension);
  bool AddPathRectangle(float x, float y, float width, float height);
  // A rectangle with corners of `percent` (1 when not positive, at most 100) of its width
  // and height.
  // Nothing is added when the width or the height is not positive.
  bool AddPathRoundRectangle(float x, float y, float width, float height, float percent);
  // The rounded outline of windows and controls: four quarter arcs in squares of `corner`
  // (clamped to 1..min(100, width, height)) joined along the edges, closed. Nothing is
  // added when the width or the height is not positive.
  bool AddPathRoundedOutline(int x, int y, int width, int height, int corner);
  bool AddPathRectangles(const std::vector<RectF>& rects);
  bool AddPathRectangleI(int x, int y, int width, int height);
  bool AddPathRectanglesI(const std::vector<Rect>& rects);
  bool AddPathEllipse(float x, float y, float width, float height);
  bool AddPathEllipseI(int x, int y, int width, int height);
  bool AddPathPie(float x, float y, float width, float height, float start, float sweep);
  bool AddPathPieI(int x, int y, int width, int height, float start, float sweep);
  bool AddPathPolygon(const std::vector<PointF>& points);
  bool AddPathPolygonI(const std::vector<Point>& points);
  // With `connect` true the first figure of `other` joins this path's current figure.
  bool AddPathPath(const GraphicsPath& other, bool connect);
  // Text and ByteSet versions, each with a float or an integer layout, all reaching one of the two
  // private AddWideString methods.
  bool AddPathString(const Text& text, const FontFamily& family, int style, float em_size, const RectF& layout,
                     const StringFormat* format = nullptr);
  bool AddPathStringW(const ByteSet& text, const FontFamily& family, int style, float em_size, const RectF& layout,
                      const StringFormat* format = nullptr);
  bool AddPathStringI(const Text& text, const FontFamily& family, int style, float em_size, const Rect& layout,
                      const StringFormat* format = nullptr);
  bool AddPathStringIW(const ByteSet& text, const FontFamily& family, int style, float em_size, const Rect& layout,
                       const StringFormat* format = nullptr);

  bool TransformPath(const Matrix* matrix);
  // `flatness` is the largest gap allowed between a curve and the line segments that replace it.
  bool FlattenPath(const Matrix* matrix = nullptr, float flatness = 0.25f);
  bool WidenPath(const Pen& pen, const Matrix* matrix = nullptr, float flatness = 0.25f);
  bool WindingModeOutline(const Matrix* matrix = nullptr, float flatness = 0.25f);
  // Warps onto the quadrilateral (or parallelogram) of `points` from `source`.
  bool WarpPath(const Matrix* matrix, const std::vector<PointF>& points, const RectF& source,
                Gdiplus::WarpMode mode = Gdiplus::WarpModePerspective, float flatness = 0.25f);
  int GetPointCount();
  // A null matrix or pen passes a null handle to GDI+.
  RectF GetPathWorldBounds(const Matrix* matrix = nullptr, const Pen* pen = nullptr);
  Rect GetPathWorldBoundsI(const Matrix* matrix = nullptr, const Pen* pen = nullptr);
  // A null `graphics` passes a null Graphics handle to GDI+.
  bool IsVisiblePathPoint(float x, float y, const Graphics* graphics = nullptr);
  bool IsVisiblePathPointI(int x, int y, const Graphics* graphics = nullptr);
  bool IsOutlineVisiblePathPoint(float x, float y, const Pen& pen, const Graphics* graphics = nullptr);
  bool IsOutlineVisiblePathPointI(int x, int y, const Pen& pen, const Graphics* graphics = nullptr);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  // The stored handle seen as a GDI+ path, through As.
  Gdiplus::GpPath* native() const { return As<Gdiplus::GpPath>(); }
  // Convert the layout and pass the text length explicitly to GDI+.
  bool AddWideString(const WideText& text, const FontFamily& family, int style, float em_size,
                     const RectF& layout, const StringFormat* format);
  bool AddWideStringI(const WideText& text, const FontFamily& family, int style, float em_size,
                      const Rect& layout, const StringFormat* format);
};

// Owns one GDI+ region, an area that can be combined with rectangles, paths and other regions and
// tested for points and rectangles.
class Region : public DrawingObject {
 public:
  Region() = default;
  ~Region() override { Delete(); }
  Region(Region&&) = default;
  Region& operator=(Region&&) = default;

  // An infinite region.
  bool CreateRegion();
  bool CreateRegionRect(const RectF& rect);
  bool CreateRegionRectI(const Rect& rect);
  bool CreateRegionPath(const GraphicsPath& path);
  // Builds a region from a GDI region handle.
  bool CreateRegionHrgn(HRGN region);
  // Rejects empty data; accepts the bytes that GetRegionData returns.
  bool CreateRegionRgnData(const ByteSet& data);
  bool CloneRegion(Region& target);
  bool SetInfinite();
  bool SetEmpty();
  // `mode` decides how the rectangle, region or path is combined with this region.
  bool CombineRegionRect(const RectF& rect, CombineMode mode);
  bool CombineRegionRectI(const Rect& rect, CombineMode mode);
  bool CombineRegionRegion(const Region& other, CombineMode mode);
  bool CombineRegionPath(const GraphicsPath& path, CombineMode mode);
  bool TranslateRegion(float dx, float dy);
  bool TranslateRegionI(int dx, int dy);
  bool TransformRegion(const Matrix& matrix);
  // The queries that take a Graphics by reference pass its handle to GDI+.
  RectF GetRegionBounds(const Graphics& graphics);
  Rect GetRegionBoundsI(const Graphics& graphics);
  int GetRegionDataSize();
  // The region's serialized bytes, empty on failure or when the size is 0.
  ByteSet GetRegionData();
  // A new GDI region the caller owns (0 on failure).
  HRGN GetRegionHRgn(const Graphics& graphics);
  bool IsEmptyRegion(const Graphics& graphics);
  bool IsInfiniteRegion(const Graphics& graphics);
  bool IsEqualRegion(const Region& other, const Graphics& graphics);
  bool IsVisibleRegionPoint(float x, float y, const Graphics* graphics = nullptr);
  bool IsVisibleRegionPointI(int x, int y, const Graphics* graphics = nullptr);
  bool IsVisibleRegionRect(float x, float y, float width, float height, const Graphics* graphics = nullptr);
  bool IsVisibleRegionRectI(int x, int y, int width, int height, const Graphics* graphics = nullptr);
  // The rectangle count after `matrix` is applied; the two scan methods size their buffers from
  // it.
  int GetRegionScansCount(const Matrix& matrix);
  bool GetRegionScans(const Matrix& matrix, std::vector<RectF>& rects);
  bool GetRegionScansI(const Matrix& matrix, std::vector<Rect>& rects);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  // The stored handle seen as a GDI+ region, through As.
  Gdiplus::GpRegion* native() const { return As<Gdiplus::GpRegion>(); }
};
