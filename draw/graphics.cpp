/*
 * Wraps GDI+ drawing surfaces and cached bitmaps over the flat API, reaching every GDI+ function
 * through the Gdip() table, whose unresolved entries answer GdiplusNotInitialized or null. Each
 * method passes the wrapper's native handle and the natives of its pen, brush, path, region, image
 * or font arguments, then hands the returned status to Check; values come back through Read or
 * ReadFlag, vectors go through WithArray or WithArrayInPlace, and creation goes through Create
 * with a lambda that fills the out handle. Text methods take ANSI Text or UTF-16LE byte sets and
 * convert both to wide text before a single wide implementation. A Graphics also owns one
 * image-attributes object, used by opacity drawing and released together with it.
 */
#include "draw/graphics.h"

#include "draw/native_handles.h"

// ---- CachedBitmap ----

Status CachedBitmap::DestroyNative(void* handle) {
  // The base class hands the handle back untyped; it is cast to the cached-bitmap type it was
  // created as, and the delete call's status is returned.
  return Gdip().GdipDeleteCachedBitmap(static_cast<gp::GpCachedBitmap*>(handle));
}

bool CachedBitmap::CreateCachedBitmap(Bitmap& bitmap, Graphics& graphics) {
  // Create supplies `out` to receive the new handle; the cached bitmap is built from the bitmap's
  // native and this graphics' native, so both wrappers must hold live handles for the call to
  // succeed.
  return Create<gp::GpCachedBitmap>([&](auto out) {
    return Gdip().GdipCreateCachedBitmap(NativeOf<gp::GpBitmap>(bitmap), GraphicsOf(graphics), out);
  });
}

// ---- Graphics: life and surface ----

Status Graphics::DestroyNative(void* handle) {
  // Graphics handles are deleted with the graphics-specific call, not the cached-bitmap one above;
  // mixing the two casts would pass GDI+ the wrong object type.
  return Gdip().GdipDeleteGraphics(static_cast<gp::GpGraphics*>(handle));
}

bool Graphics::Delete() {
  // The opacity attributes are released before the graphics handle, so an explicit Delete leaves
  // nothing from DrawImageWithOpacity behind and a later reuse of this wrapper starts with fresh
  // attributes; the result is the base delete's.
  opacity_attributes_.Delete();
  return DrawingObject::Delete();
}

// Flush has no result: Check still sees the status, but the caller gets nothing back to test.
void Graphics::Flush(gp::FlushIntention intention) { Check(Gdip().GdipFlush(native(), intention)); }

bool Graphics::CreateFromHwnd(HWND window, std::optional<bool> use_icm) {
  return Create<gp::GpGraphics>([&](auto out) {
    // An empty `use_icm` counts as false, so only an explicit true selects the colour-managed form
    // of the HWND constructor.
    return use_icm.value_or(false) ? Gdip().GdipCreateFromHWNDICM(window, out) : Gdip().GdipCreateFromHWND(window, out);
  });
}

bool Graphics::CreateFromHdc(HDC dc, std::optional<HANDLE> device) {
  return Create<gp::GpGraphics>([&](auto out) {
    // Any engaged optional selects the device-handle form, even one holding a null handle; only an
    // empty optional uses the plain HDC form.
    return device ? Gdip().GdipCreateFromHDC2(dc, *device, out) : Gdip().GdipCreateFromHDC(dc, out);
  });
}

bool Graphics::CreateFromImage(Image& image) {
  // The new context draws into the image's own pixels, so drawing here changes `image` itself.
  return Create<gp::GpGraphics>([&](auto out) { return Gdip().GdipGetImageGraphicsContext(ImageOf(image), out); });
}

HDC Graphics::GetHdc() {
  // Read passes `out` to GDI+ and returns what it wrote. GDI+ locks the graphics while a DC is
  // out, so each HDC got here must go back through ReleaseHdc before this Graphics draws again.
  return Read<HDC>([&](HDC* out) { return Gdip().GdipGetDC(native(), out); });
}

bool Graphics::ReleaseHdc(HDC dc) { return Check(Gdip().GdipReleaseDC(native(), dc)); }

// ---- quality settings ----

gp::CompositingMode Graphics::GetCompositingMode() {
  // Read-style getters return the value GDI+ wrote through `out`; failure is reported only through
  // Check, so the returned enum alone cannot tell a failed read apart.
  return Read<gp::CompositingMode>([&](auto out) { return Gdip().GdipGetCompositingMode(native(), out); });
}

bool Graphics::SetCompositingMode(gp::CompositingMode mode) {
  return Check(Gdip().GdipSetCompositingMode(native(), mode));
}

Point Graphics::GetRenderingOrigin() {
  INT x = 0, y = 0;
  // On failure the origin reads as (0, 0), which is also a valid origin; check the status to tell
  // the two apart.
  return Check(Gdip().GdipGetRenderingOrigin(native(), &x, &y)) ? Point{x, y} : Point{};
}

bool Graphics::SetRenderingOrigin(int x, int y) { return Check(Gdip().GdipSetRenderingOrigin(native(), x, y)); }

gp::CompositingQuality Graphics::GetCompositingQuality() {
  return Read<gp::CompositingQuality>([&](auto out) { return Gdip().GdipGetCompositingQuality(native(), out); });
}

bool Graphics::SetCompositingQuality(gp::CompositingQuality quality) {
  return Check(Gdip().GdipSetCompositingQuality(native(), quality));
}

bool Graphics::SetSmoothingMode(gp::SmoothingMode mode) { return Check(Gdip().GdipSetSmoothingMode(native(), mode)); }

gp::SmoothingMode Graphics::GetSmoothingMode() {
  return Read<gp::SmoothingMode>([&](auto out) { return Gdip().GdipGetSmoothingMode(native(), out); });
}

bool Graphics::SetTextRenderingHint(gp::TextRenderingHint hint) {
  return Check(Gdip().GdipSetTextRenderingHint(native(), hint));
}

gp::TextRenderingHint Graphics::GetTextRenderingHint() {
  return Read<gp::TextRenderingHint>([&](auto out) { return Gdip().GdipGetTextRenderingHint(native(), out); });
}

bool Graphics::SetInterpolationMode(gp::InterpolationMode mode) {
  return Check(Gdip().GdipSetInterpolationMode(native(), mode));
}

gp::InterpolationMode Graphics::GetInterpolationMode() {
  return Read<gp::InterpolationMode>([&](auto out) { return Gdip().GdipGetInterpolationMode(native(), out); });
}

bool Graphics::SetPixelOffsetMode(gp::PixelOffsetMode mode) {
  return Check(Gdip().GdipSetPixelOffsetMode(native(), mode));
}

gp::PixelOffsetMode Graphics::GetPixelOffsetMode() {
  return Read<gp::PixelOffsetMode>([&](auto out) { return Gdip().GdipGetPixelOffsetMode(native(), out); });
}

// ---- transforms ----

bool Graphics::SetTransform(const Matrix& matrix) {
  // Replaces the whole world transform with the matrix's current values; later changes to `matrix`
  // do not reach this graphics.
  return Check(Gdip().GdipSetWorldTransform(native(), MatrixOf(matrix)));
}

bool Graphics::GetTransform(Matrix& target) {
  // GDI+ writes the transform into an existing matrix, so an empty target first gets a new matrix;
  // if that fails the target's own status is reported and GDI+ is never called. A target that
  // already holds a matrix is overwritten.
  if (target.IsEmpty() && !target.CreateMatrix()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetWorldTransform(native(), MatrixOf(target)));
}

bool Graphics::ResetTransform() { return Check(Gdip().GdipResetWorldTransform(native())); }

bool Graphics::MultiplyTransform(const Matrix& matrix, MatrixOrder order) {
  // `order` decides whether `matrix` is applied before or after the current world transform, which
  // changes the result whenever the two do not commute.
  return Check(Gdip().GdipMultiplyWorldTransform(native(), MatrixOf(matrix), order));
}

bool Graphics::TranslateTransform(float dx, float dy, MatrixOrder order) {
  return Check(Gdip().GdipTranslateWorldTransform(native(), dx, dy, order));
}

bool Graphics::ScaleTransform(float sx, float sy, MatrixOrder order) {
  return Check(Gdip().GdipScaleWorldTransform(native(), sx, sy, order));
}

bool Graphics::ScaleTransformAt(float sx, float sy, PointF centre, MatrixOrder order) {
  // TransformAbout receives the centre, the order, a translate callback and a scale callback; each
  // callback forwards the order TransformAbout gives it, so TransformAbout decides how the steps
  // combine, and Check sees only the status it returns.
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateWorldTransform(native(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipScaleWorldTransform(native(), sx, sy, o); }));
}

bool Graphics::RotateTransform(float angle, MatrixOrder order) {
  return Check(Gdip().GdipRotateWorldTransform(native(), angle, order));
}

bool Graphics::RotateTransformAt(float angle, PointF centre, MatrixOrder order) {
  // Same scheme as ScaleTransformAt with a rotation step instead of a scale: the angle is in
  // degrees, as GDI+ takes it, and the centre handling is all inside TransformAbout.
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateWorldTransform(native(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipRotateWorldTransform(native(), angle, o); }));
}

// Page unit and page scale sit after the world transform and together turn world units into device
// units, for example unit millimetre with scale 2 makes one world unit two millimetres.
bool Graphics::SetPageUnit(Unit unit) { return Check(Gdip().GdipSetPageUnit(native(), unit)); }

Unit Graphics::GetPageUnit() {
  return Read<Unit>([&](auto out) { return Gdip().GdipGetPageUnit(native(), out); });
}

bool Graphics::SetPageScale(float scale) { return Check(Gdip().GdipSetPageScale(native(), scale)); }

float Graphics::GetPageScale() {
  return Read<float>([&](auto out) { return Gdip().GdipGetPageScale(native(), out); });
}

float Graphics::GetDpiX() {
  // DPI is read from the surface the graphics was created on and cannot be set here.
  return Read<float>([&](auto out) { return Gdip().GdipGetDpiX(native(), out); });
}

float Graphics::GetDpiY() {
  return Read<float>([&](auto out) { return Gdip().GdipGetDpiY(native(), out); });
}

bool Graphics::TransformPoints(gp::CoordinateSpace destination, gp::CoordinateSpace source,
                               std::vector<PointF>& points) {
  // WithArrayInPlace lends GDI+ the points in its layout and lets it overwrite them, which is why
  // `points` is non-const: on return it holds the coordinates in `destination` space.
  return WithArrayInPlace<gp::PointF>(points, [&](gp::PointF* data, INT count) {
    return Gdip().GdipTransformPoints(native(), destination, source, data, count);
  });
}

bool Graphics::TransformPointsI(gp::CoordinateSpace destination, gp::CoordinateSpace source,
                                std::vector<Point>& points) {
  // Integer form: transformed results are rounded by GDI+ to whole units before they come back in
  // `points`.
  return WithArrayInPlace<gp::Point>(points, [&](gp::Point* data, INT count) {
    return Gdip().GdipTransformPointsI(native(), destination, source, data, count);
  });
}

Argb Graphics::GetNearestColor(Argb colour) {
  // GDI+ replaces `colour` in place with the nearest colour the surface can show; on failure 0 is
  // returned, which is also a valid fully transparent black.
  return Check(Gdip().GdipGetNearestColor(native(), &colour)) ? colour : 0;
}

// ---- lines and outlines ----

bool Graphics::DrawLine(const Pen& pen, float x1, float y1, float x2, float y2) {
  return Check(Gdip().GdipDrawLine(native(), PenOf(pen), x1, y1, x2, y2));
}

bool Graphics::DrawLineI(const Pen& pen, int x1, int y1, int x2, int y2) {
  return Check(Gdip().GdipDrawLineI(native(), PenOf(pen), x1, y1, x2, y2));
}

bool Graphics::DrawLines(const Pen& pen, const std::vector<PointF>& points) {
  // WithArray copies the vector into GDI+ records and passes their pointer and count; the caller's
  // vector is left unchanged.
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipDrawLines(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawLinesI(const Pen& pen, const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipDrawLinesI(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawArc(const Pen& pen, float x, float y, float width, float height, float start, float sweep) {
  return Check(Gdip().GdipDrawArc(native(), PenOf(pen), x, y, width, height, start, sweep));
}

bool Graphics::DrawArcI(const Pen& pen, int x, int y, int width, int height, float start, float sweep) {
  return Check(Gdip().GdipDrawArcI(native(), PenOf(pen), x, y, width, height, start, sweep));
}

bool Graphics::DrawBezier(const Pen& pen, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4) {
  return Check(Gdip().GdipDrawBezier(native(), PenOf(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}

bool Graphics::DrawBezierI(const Pen& pen, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return Check(Gdip().GdipDrawBezierI(native(), PenOf(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}

bool Graphics::DrawBeziers(const Pen& pen, const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipDrawBeziers(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawBeziersI(const Pen& pen, const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipDrawBeziersI(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawRectangle(const Pen& pen, float x, float y, float width, float height) {
  return Check(Gdip().GdipDrawRectangle(native(), PenOf(pen), x, y, width, height));
}

bool Graphics::DrawRectangleI(const Pen& pen, int x, int y, int width, int height) {
  return Check(Gdip().GdipDrawRectangleI(native(), PenOf(pen), x, y, width, height));
}

bool Graphics::DrawRectangles(const Pen& pen, const std::vector<RectF>& rects) {
  return WithArray<gp::RectF>(rects, [&](auto data, INT count) { return Gdip().GdipDrawRectangles(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawRectanglesI(const Pen& pen, const std::vector<Rect>& rects) {
  return WithArray<gp::Rect>(rects, [&](auto data, INT count) { return Gdip().GdipDrawRectanglesI(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawEllipse(const Pen& pen, float x, float y, float width, float height) {
  return Check(Gdip().GdipDrawEllipse(native(), PenOf(pen), x, y, width, height));
}

bool Graphics::DrawEllipseI(const Pen& pen, int x, int y, int width, int height) {
  return Check(Gdip().GdipDrawEllipseI(native(), PenOf(pen), x, y, width, height));
}

bool Graphics::DrawPie(const Pen& pen, float x, float y, float width, float height, float start, float sweep) {
  return Check(Gdip().GdipDrawPie(native(), PenOf(pen), x, y, width, height, start, sweep));
}

bool Graphics::DrawPieI(const Pen& pen, int x, int y, int width, int height, float start, float sweep) {
  return Check(Gdip().GdipDrawPieI(native(), PenOf(pen), x, y, width, height, start, sweep));
}

bool Graphics::DrawPolygon(const Pen& pen, const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipDrawPolygon(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawPolygonI(const Pen& pen, const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipDrawPolygonI(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawPath(const Pen& pen, const GraphicsPath& path) {
  return Check(Gdip().GdipDrawPath(native(), PenOf(pen), PathOf(path)));
}

bool Graphics::DrawCurve(const Pen& pen, const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipDrawCurve(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawCurveI(const Pen& pen, const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipDrawCurveI(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawCurve2(const Pen& pen, const std::vector<PointF>& points, float tension) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipDrawCurve2(native(), PenOf(pen), data, count, tension); });
}

bool Graphics::DrawCurve2I(const Pen& pen, const std::vector<Point>& points, float tension) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipDrawCurve2I(native(), PenOf(pen), data, count, tension); });
}

bool Graphics::DrawCurve3(const Pen& pen, const std::vector<PointF>& points, int offset, int segments, float tension) {
  // The curve needs the points after the last drawn segment, so offset plus segments must stay
  // below the point count: with 5 points, offset 1 and 3 segments gives 4 and is drawn, 4 segments
  // gives 5 and is rejected. The sum is taken in size_t so two large ints cannot overflow.
  if (offset < 0 || segments < 1 || static_cast<std::size_t>(offset) + segments >= points.size()) return RejectArgument();
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipDrawCurve3(native(), PenOf(pen), data, count, offset, segments, tension);
  });
}

bool Graphics::DrawCurve3I(const Pen& pen, const std::vector<Point>& points, int offset, int segments, float tension) {
  // Integer form of the same bounds check, which runs before any conversion of the points.
  if (offset < 0 || segments < 1 || static_cast<std::size_t>(offset) + segments >= points.size()) return RejectArgument();
  return WithArray<gp::Point>(points, [&](auto data, INT count) {
    return Gdip().GdipDrawCurve3I(native(), PenOf(pen), data, count, offset, segments, tension);
  });
}

bool Graphics::DrawClosedCurve(const Pen& pen, const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipDrawClosedCurve(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawClosedCurveI(const Pen& pen, const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipDrawClosedCurveI(native(), PenOf(pen), data, count); });
}

bool Graphics::DrawClosedCurve2(const Pen& pen, const std::vector<PointF>& points, float tension) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipDrawClosedCurve2(native(), PenOf(pen), data, count, tension);
  });
}

bool Graphics::DrawClosedCurve2I(const Pen& pen, const std::vector<Point>& points, float tension) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) {
    return Gdip().GdipDrawClosedCurve2I(native(), PenOf(pen), data, count, tension);
  });
}

// ---- fills ----

bool Graphics::Clear(Argb colour) { return Check(Gdip().GdipGraphicsClear(native(), colour)); }

bool Graphics::FillRectangle(const Brush& brush, float x, float y, float width, float height) {
  return Check(Gdip().GdipFillRectangle(native(), BrushOf(brush), x, y, width, height));
}

bool Graphics::FillRectangleRect(const Brush& brush, const RectF& rect) {
  // Unpacks the rectangle and forwards to the float form, so both share one GDI+ call and one
  // status path.
  return FillRectangle(brush, rect.x, rect.y, rect.width, rect.height);
}

bool Graphics::FillRectangleI(const Brush& brush, int x, int y, int width, int height) {
  return Check(Gdip().GdipFillRectangleI(native(), BrushOf(brush), x, y, width, height));
}

bool Graphics::FillRectangles(const Brush& brush, const std::vector<RectF>& rects) {
  return WithArray<gp::RectF>(rects, [&](auto data, INT count) { return Gdip().GdipFillRectangles(native(), BrushOf(brush), data, count); });
}

bool Graphics::FillRectanglesI(const Brush& brush, const std::vector<Rect>& rects) {
  return WithArray<gp::Rect>(rects, [&](auto data, INT count) { return Gdip().GdipFillRectanglesI(native(), BrushOf(brush), data, count); });
}

bool Graphics::FillPolygon(const Brush& brush, const std::vector<PointF>& points, FillMode mode) {
  // `mode` chooses between the alternate and winding rules, which differ only where the polygon
  // crosses itself.
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipFillPolygon(native(), BrushOf(brush), data, count, mode);
  });
}

bool Graphics::FillPolygonI(const Brush& brush, const std::vector<Point>& points, FillMode mode) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) {
    return Gdip().GdipFillPolygonI(native(), BrushOf(brush), data, count, mode);
  });
}

bool Graphics::FillEllipse(const Brush& brush, float x, float y, float width, float height) {
  return Check(Gdip().GdipFillEllipse(native(), BrushOf(brush), x, y, width, height));
}

bool Graphics::FillEllipseI(const Brush& brush, int x, int y, int width, int height) {
  return Check(Gdip().GdipFillEllipseI(native(), BrushOf(brush), x, y, width, height));
}

bool Graphics::FillPie(const Brush& brush, float x, float y, float width, float height, float start, float sweep) {
  return Check(Gdip().GdipFillPie(native(), BrushOf(brush), x, y, width, height, start, sweep));
}

bool Graphics::FillPieI(const Brush& brush, int x, int y, int width, int height, float start, float sweep) {
  return Check(Gdip().GdipFillPieI(native(), BrushOf(brush), x, y, width, height, start, sweep));
}

bool Graphics::FillPath(const Brush& brush, const GraphicsPath& path) {
  return Check(Gdip().GdipFillPath(native(), BrushOf(brush), PathOf(path)));
}

bool Graphics::FillClosedCurve(const Brush& brush, const std::vector<PointF>& points) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) { return Gdip().GdipFillClosedCurve(native(), BrushOf(brush), data, count); });
}

// Tension 0 gives straight segments between the points; larger values bend the curve more before
// it is closed and filled with `mode`.
bool Graphics::FillClosedCurve2(const Brush& brush, const std::vector<PointF>& points, float tension, FillMode mode) {
  return WithArray<gp::PointF>(points, [&](auto data, INT count) {
    return Gdip().GdipFillClosedCurve2(native(), BrushOf(brush), data, count, tension, mode);
  });
}

bool Graphics::FillClosedCurveI(const Brush& brush, const std::vector<Point>& points) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) { return Gdip().GdipFillClosedCurveI(native(), BrushOf(brush), data, count); });
}

bool Graphics::FillClosedCurve2I(const Brush& brush, const std::vector<Point>& points, float tension, FillMode mode) {
  return WithArray<gp::Point>(points, [&](auto data, INT count) {
    return Gdip().GdipFillClosedCurve2I(native(), BrushOf(brush), data, count, tension, mode);
  });
}

bool Graphics::FillRegion(const Brush& brush, const Region& region) {
  return Check(Gdip().GdipFillRegion(native(), BrushOf(brush), RegionOf(region)));
}

// ---- text ----

bool Graphics::DrawWideString(const WideText& text, const Font& font, const Brush& brush, const RectF& layout,
                              const StringFormat* format) {
  // The layout rectangle is converted to GDI+'s own type because the call needs its address; the
  // length is passed from the string's size, so the text needs no terminator.
  gp::RectF rect = ToGdi(layout);
  return Check(Gdip().GdipDrawString(native(), text.c_str(), static_cast<INT>(text.size()), FontOf(font), &rect,
                                     FormatOf(format), BrushOf(brush)));
}

bool Graphics::DrawString(const Text& text, const Font& font, const Brush& brush, const RectF& layout,
                          const StringFormat* format) {
  // ANSI text is widened first, so drawing and measuring always run on UTF-16 text.
  return DrawWideString(TextToWide(text), font, brush, layout, format);
}

bool Graphics::DrawStringW(const ByteSet& text, const Font& font, const Brush& brush, const RectF& layout,
                           const StringFormat* format) {
  // The byte set is read as UTF-16LE bytes and turned into wide text before the shared path.
  return DrawWideString(WideFromBytes(text), font, brush, layout, format);
}

bool Graphics::MeasureWideString(const WideText& text, const Font& font, const RectF& layout,
                                 const StringFormat* format, RectF& bounds) {
  gp::RectF rect = ToGdi(layout);
  // The two null arguments skip the counts of characters fitted and lines filled; only the
  // bounding box is asked for.
  gp::RectF measured;
  if (!Check(Gdip().GdipMeasureString(native(), text.c_str(), static_cast<INT>(text.size()), FontOf(font), &rect,
                                      FormatOf(format), &measured, nullptr, nullptr))) {
    return false;
  }
  // `bounds` is written only on success; on failure it keeps whatever the caller passed.
  bounds = FromGdi(measured);
  return true;
}

bool Graphics::MeasureString(const Text& text, const Font& font, const RectF& layout, const StringFormat* format,
                             RectF& bounds) {
  return MeasureWideString(TextToWide(text), font, layout, format, bounds);
}

bool Graphics::MeasureStringW(const ByteSet& text, const Font& font, const RectF& layout, const StringFormat* format,
                              RectF& bounds) {
  return MeasureWideString(WideFromBytes(text), font, layout, format, bounds);
}

bool Graphics::MeasureWideRanges(const WideText& text, const Font& font, const RectF& layout,
                                 const StringFormat& format, int count, std::vector<Region>& regions) {
  // A count below 1 is refused before any region is built.
  if (count < 1) return RejectArgument();
  std::vector<Region> measured(static_cast<std::size_t>(count));
  // GDI+ fills existing regions, so every region is created up front; the first failure reports
  // that region's status and the already built regions are freed with `measured`.
  for (Region& region : measured) {
    if (!region.CreateRegion()) return Check(region.GetLastStatus());
  }
  std::vector<gp::GpRegion*> handles;
  // The handles keep the order of `measured`, so region i receives the i-th measured range.
  for (const Region& region : measured) handles.push_back(RegionOf(region));
  gp::RectF rect = ToGdi(layout);
  if (!Check(Gdip().GdipMeasureCharacterRanges(native(), text.c_str(), static_cast<INT>(text.size()), FontOf(font),
                                               rect, FormatOf(format), count, handles.data()))) {
    return false;
  }
  // The caller's vector is replaced only on success, so a failed call leaves the old regions
  // untouched.
  regions = std::move(measured);
  return true;
}

bool Graphics::MeasureCharacterRanges(const Text& text, const Font& font, const RectF& layout,
                                      const StringFormat& format, int count, std::vector<Region>& regions) {
  return MeasureWideRanges(TextToWide(text), font, layout, format, count, regions);
}

bool Graphics::MeasureCharacterRangesW(const ByteSet& text, const Font& font, const RectF& layout,
                                       const StringFormat& format, int count, std::vector<Region>& regions) {
  return MeasureWideRanges(WideFromBytes(text), font, layout, format, count, regions);
}

bool Graphics::DrawWideDriverString(const WideText& text, const Font& font, const Brush& brush,
                                    const std::vector<PointF>& positions, int flags, const Matrix* matrix) {
  // With realized advance only the first position is used and GDI+ advances by the glyph widths,
  // so one position suffices; otherwise each character needs its own: "abc" needs 3 positions
  // without the flag and 1 with it.
  bool one_origin = (flags & gp::DriverStringOptionsRealizedAdvance) != 0;
  // Empty text is refused as well, so GDI+ never gets a zero-length string.
  if (text.empty() || positions.size() < (one_origin ? 1 : text.size())) return RejectArgument();
  // Positions are copied into GDI+ records because the call takes a plain array rather than the
  // vector.
  std::vector<gp::PointF> points = CopyRecords<gp::PointF>(positions);
  // GDI+ wants UINT16 code units; wide text on Windows already holds 16-bit units, so the cast
  // only changes the pointer type.
  return Check(Gdip().GdipDrawDriverString(native(), reinterpret_cast<const UINT16*>(text.c_str()),
                                           static_cast<INT>(text.size()), FontOf(font), BrushOf(brush), points.data(),
                                           flags, MatrixOf(matrix)));
}

bool Graphics::DrawDriverString(const Text& text, const Font& font, const Brush& brush,
                                const std::vector<PointF>& positions, int flags, const Matrix* matrix) {
  return DrawWideDriverString(TextToWide(text), font, brush, positions, flags, matrix);
}

bool Graphics::DrawDriverStringW(const ByteSet& text, const Font& font, const Brush& brush,
                                 const std::vector<PointF>& positions, int flags, const Matrix* matrix) {
  return DrawWideDriverString(WideFromBytes(text), font, brush, positions, flags, matrix);
}

bool Graphics::SetTextContrast(unsigned contrast) { return Check(Gdip().GdipSetTextContrast(native(), contrast)); }

unsigned Graphics::GetTextContrast() {
  // Contrast is read as GDI+'s UINT and returned unchanged.
  return Read<UINT>([&](UINT* out) { return Gdip().GdipGetTextContrast(native(), out); });
}

// ---- images ----

bool Graphics::DrawImage(const Image& image, float x, float y) {
  return Check(Gdip().GdipDrawImage(native(), ImageOf(image), x, y));
}

bool Graphics::DrawImageI(const Image& image, int x, int y) {
  return Check(Gdip().GdipDrawImageI(native(), ImageOf(image), x, y));
}

bool Graphics::DrawCachedBitmap(const CachedBitmap& cached, int x, int y) {
  return Check(Gdip().GdipDrawCachedBitmap(native(), NativeOf<gp::GpCachedBitmap>(cached), x, y));
}

bool Graphics::DrawImageRect(Image& image, float x, float y, float width, float height, Unit source_unit) {
  // The whole image is the source: a 200 by 100 image drawn at width 50 and height 50 is squeezed
  // to fit, so its aspect ratio is not kept.
  float source_width = static_cast<float>(image.GetImageWidth());
  float source_height = static_cast<float>(image.GetImageHeight());
  // The null arguments mean no image attributes and no abort callback for this draw.
  return Check(Gdip().GdipDrawImageRectRect(native(), ImageOf(image), x, y, width, height, 0, 0, source_width,
                                            source_height, source_unit, nullptr, nullptr, nullptr));
}

bool Graphics::DrawImageRectI(Image& image, int x, int y, int width, int height, Unit source_unit) {
  int source_width = image.GetImageWidth();
  int source_height = image.GetImageHeight();
  return Check(Gdip().GdipDrawImageRectRectI(native(), ImageOf(image), x, y, width, height, 0, 0, source_width,
                                             source_height, source_unit, nullptr, nullptr, nullptr));
}

bool Graphics::DrawImagePoints(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3) {
  // The three points are the destination's upper-left, upper-right and lower-left corners; GDI+
  // infers the fourth, so any parallelogram, including a rotated or sheared one, can be the
  // target.
  gp::PointF points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return Check(Gdip().GdipDrawImagePoints(native(), ImageOf(image), points, 3));
}

bool Graphics::DrawImagePointsI(const Image& image, int x1, int y1, int x2, int y2, int x3, int y3) {
  gp::Point points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return Check(Gdip().GdipDrawImagePointsI(native(), ImageOf(image), points, 3));
}

bool Graphics::DrawImagePointRect(const Image& image, float x, float y, float source_x, float source_y,
                                  float source_width, float source_height, Unit source_unit) {
  return Check(Gdip().GdipDrawImagePointRect(native(), ImageOf(image), x, y, source_x, source_y, source_width,
                                             source_height, source_unit));
}

bool Graphics::DrawImagePointRectI(const Image& image, int x, int y, int source_x, int source_y, int source_width,
                                   int source_height, Unit source_unit) {
  return Check(Gdip().GdipDrawImagePointRectI(native(), ImageOf(image), x, y, source_x, source_y, source_width,
                                              source_height, source_unit));
}

bool Graphics::DrawImageWithOpacity(const Image& image, float x, float y, float width, float height, float source_x,
                                    float source_y, float source_width, float source_height, float opacity) {
  // The attributes are created once, on first use, and kept for later calls; if creation fails
  // their status is reported and nothing is drawn.
  if (opacity_attributes_.IsEmpty() && !opacity_attributes_.CreateImageAttributes()) {
    return Check(opacity_attributes_.GetLastStatus());
  }
  float matrix[5][5] = {};
  // An identity colour matrix except the alpha entry, which scales each pixel's alpha: with
  // opacity 0.5 a pixel of alpha 200 is drawn with alpha 100 and its colour channels are
  // unchanged.
  matrix[0][0] = matrix[1][1] = matrix[2][2] = matrix[4][4] = 1.0f;
  matrix[3][3] = opacity;
  // Every call rewrites the matrix on the shared attributes, so the opacity of the latest call is
  // the one that applies.
  if (!opacity_attributes_.SetImageAttributesColorMatrix(matrix)) return Check(opacity_attributes_.GetLastStatus());
  // The source rectangle is always read in pixels here, whatever unit the image uses.
  return DrawImageRectRect(image, {x, y, width, height}, {source_x, source_y, source_width, source_height},
                           gp::UnitPixel, &opacity_attributes_);
}

bool Graphics::DrawImageRectRect(const Image& image, const RectF& destination, const RectF& source, Unit source_unit,
                                 const ImageAttributes* attributes) {
  // The trailing nulls are the abort callback and its data; `attributes` may be left out to draw
  // without colour adjustment.
  return Check(Gdip().GdipDrawImageRectRect(native(), ImageOf(image), destination.x, destination.y, destination.width,
                                            destination.height, source.x, source.y, source.width, source.height,
                                            source_unit, AttributesOf(attributes), nullptr, nullptr));
}

bool Graphics::DrawImageRectRectI(const Image& image, const Rect& destination, const Rect& source, Unit source_unit,
                                  const ImageAttributes* attributes) {
  return Check(Gdip().GdipDrawImageRectRectI(native(), ImageOf(image), destination.x, destination.y,
                                             destination.width, destination.height, source.x, source.y, source.width,
                                             source.height, source_unit, AttributesOf(attributes), nullptr, nullptr));
}

bool Graphics::DrawImagePointsRect(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3,
                                   const RectF& source, Unit source_unit, const ImageAttributes* attributes) {
  gp::PointF points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return Check(Gdip().GdipDrawImagePointsRect(native(), ImageOf(image), points, 3, source.x, source.y, source.width,
                                              source.height, source_unit, AttributesOf(attributes), nullptr, nullptr));
}

bool Graphics::DrawImagePointsRectI(const Image& image, int x1, int y1, int x2, int y2, int x3, int y3,
                                    const Rect& source, Unit source_unit, const ImageAttributes* attributes) {
  gp::Point points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return Check(Gdip().GdipDrawImagePointsRectI(native(), ImageOf(image), points, 3, source.x, source.y, source.width,
                                               source.height, source_unit, AttributesOf(attributes), nullptr, nullptr));
}

// ---- clipping ----

bool Graphics::SetClipGraphics(const Graphics& other, CombineMode mode) {
  // Takes the clip of another graphics and combines it with this one's by `mode`.
  return Check(Gdip().GdipSetClipGraphics(native(), GraphicsOf(other), mode));
}

bool Graphics::SetClipPath(const GraphicsPath& path, CombineMode mode) {
  return Check(Gdip().GdipSetClipPath(native(), PathOf(path), mode));
}

bool Graphics::SetClipRect(float x, float y, float width, float height, CombineMode mode) {
  return Check(Gdip().GdipSetClipRect(native(), x, y, width, height, mode));
}

bool Graphics::SetClipRectI(int x, int y, int width, int height, CombineMode mode) {
  return Check(Gdip().GdipSetClipRectI(native(), x, y, width, height, mode));
}

bool Graphics::SetClipRegion(const Region& region, CombineMode mode) {
  return Check(Gdip().GdipSetClipRegion(native(), RegionOf(region), mode));
}

bool Graphics::SetClipHrgn(HRGN region, CombineMode mode) {
  // GDI+ copies the region, so the caller still owns the HRGN and must delete it.
  return Check(Gdip().GdipSetClipHrgn(native(), region, mode));
}

bool Graphics::ResetClip() { return Check(Gdip().GdipResetClip(native())); }

bool Graphics::TranslateClip(float dx, float dy) { return Check(Gdip().GdipTranslateClip(native(), dx, dy)); }

bool Graphics::TranslateClipI(int dx, int dy) { return Check(Gdip().GdipTranslateClipI(native(), dx, dy)); }

bool Graphics::GetClip(Region& target) {
  // As with GetTransform, an empty target gets a new region first so GDI+ has one to write the
  // clip into; an existing region is overwritten.
  if (target.IsEmpty() && !target.CreateRegion()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetClip(native(), RegionOf(target)));
}

RectF Graphics::GetClipBounds() {
  // Read yields GDI+'s rectangle, which FromGdi converts to the wrapper's own type.
  return FromGdi(Read<gp::RectF>([&](gp::RectF* out) { return Gdip().GdipGetClipBounds(native(), out); }));
}

Rect Graphics::GetClipBoundsI() {
  return FromGdi(Read<gp::Rect>([&](gp::Rect* out) { return Gdip().GdipGetClipBoundsI(native(), out); }));
}

RectF Graphics::GetVisibleClipBounds() {
  // The visible clip also intersects with the surface's visible area, so it can be smaller than
  // GetClipBounds.
  return FromGdi(Read<gp::RectF>([&](gp::RectF* out) { return Gdip().GdipGetVisibleClipBounds(native(), out); }));
}

Rect Graphics::GetVisibleClipBoundsI() {
  return FromGdi(Read<gp::Rect>([&](gp::Rect* out) { return Gdip().GdipGetVisibleClipBoundsI(native(), out); }));
}

bool Graphics::IsClipEmpty() {
  // ReadFlag turns the BOOL GDI+ writes into a bool; failure is reported only through Check.
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsClipEmpty(native(), out); });
}

bool Graphics::IsVisibleClipEmpty() {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisibleClipEmpty(native(), out); });
}

bool Graphics::IsVisiblePoint(float x, float y) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisiblePoint(native(), x, y, out); });
}

bool Graphics::IsVisiblePointI(int x, int y) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisiblePointI(native(), x, y, out); });
}

bool Graphics::IsVisibleRect(float x, float y, float width, float height) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisibleRect(native(), x, y, width, height, out); });
}

bool Graphics::IsVisibleRectI(int x, int y, int width, int height) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsVisibleRectI(native(), x, y, width, height, out); });
}

// ---- state and containers ----

GraphicsState Graphics::Save() {
  // The returned state is a token for Restore; restoring it also drops states saved after it.
  return Read<GraphicsState>([&](GraphicsState* out) { return Gdip().GdipSaveGraphics(native(), out); });
}

bool Graphics::Restore(GraphicsState state) { return Check(Gdip().GdipRestoreGraphics(native(), state)); }

GraphicsContainer Graphics::BeginContainer(const RectF& destination, const RectF& source, Unit unit) {
  // Both rectangles are converted before the call because GDI+ takes their addresses; content
  // drawn in the container maps `source`, measured in `unit`, onto `destination`.
  gp::RectF to = ToGdi(destination), from = ToGdi(source);
  return Read<GraphicsContainer>(
      [&](GraphicsContainer* out) { return Gdip().GdipBeginContainer(native(), &to, &from, unit, out); });
}

GraphicsContainer Graphics::BeginContainerI(const Rect& destination, const Rect& source, Unit unit) {
  gp::Rect to = ToGdi(destination), from = ToGdi(source);
  return Read<GraphicsContainer>(
      [&](GraphicsContainer* out) { return Gdip().GdipBeginContainerI(native(), &to, &from, unit, out); });
}

GraphicsContainer Graphics::BeginContainer2() {
  // A container without rectangles keeps the current mapping and only isolates later state changes
  // until EndContainer.
  return Read<GraphicsContainer>([&](GraphicsContainer* out) { return Gdip().GdipBeginContainer2(native(), out); });
}

bool Graphics::EndContainer(GraphicsContainer container) {
  return Check(Gdip().GdipEndContainer(native(), container));
}

bool Graphics::Comment(const ByteSet& data) {
  // An empty comment is refused before GDI+ is called; otherwise the bytes are passed with their
  // size as the comment's payload.
  if (data.empty()) return RejectArgument();
  return Check(Gdip().GdipComment(native(), static_cast<UINT>(data.size()), data.data()));
}
