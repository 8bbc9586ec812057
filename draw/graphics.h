/*
 * Declares two move-only wrappers over native GDI+ objects: a general drawing surface and a cached
 * bitmap. Both derive from DrawingObject and call Delete from their destructors. A Graphics must
 * first be bound by CreateFromHwnd, CreateFromHdc or CreateFromImage; its mode, transform, clip
 * and drawing members then work on that binding, and most of them report success as a bool. Three
 * pairs of calls must be balanced: GetHdc with ReleaseHdc, Save with Restore, and BeginContainer
 * with EndContainer. A CachedBitmap is made from a Bitmap for one Graphics and is drawn by
 * DrawCachedBitmap.
 */
#pragma once
// Graphics: the drawing surface windows and controls paint on, one per paint routine.
//
// Every operation is one GDI+ flat call (occasionally two or three); names ending in I
// take integer coordinates. Colours are ARGB (see ColorToArgb). Arrays are passed whole;
// an empty array is refused with InvalidParameter before GDI+ sees it.
#include <optional>
#include <vector>

#include "draw/drawing_object.h"
#include "draw/image.h"

// These types appear below only as references and pointers, so forward declarations are enough
// here; code that calls these members includes their headers itself.
class Brush;
class Font;
class GraphicsPath;
class Matrix;
class Pen;
class Region;
class StringFormat;

using GraphicsState = Gdiplus::GraphicsState;
using GraphicsContainer = Gdiplus::GraphicsContainer;

// A bitmap converted for fast drawing on one graphics.
class CachedBitmap : public DrawingObject {
 public:
  CachedBitmap() = default;
  ~CachedBitmap() override { Delete(); }
  // Declaring the move members suppresses the implicit copy constructor and copy assignment, so
  // two wrappers can never both delete one handle.
  CachedBitmap(CachedBitmap&&) = default;
  CachedBitmap& operator=(CachedBitmap&&) = default;

  // GDI+ converts the bitmap into the device format of `graphics`, so the result is meant to be
  // drawn on that graphics or one of the same format. It is a snapshot: later changes to `bitmap`
  // do not show in it.
  bool CreateCachedBitmap(Bitmap& bitmap, Graphics& graphics);

 protected:
  // Frees the native handle with the GDI+ dispose call that matches this type.
  Status DestroyNative(void* handle) override;
};

// Besides the native graphics, each instance owns opacity_attributes_, so the defaulted moves
// carry that object along as well.
class Graphics : public DrawingObject {
 public:
  Graphics() = default;
  ~Graphics() override { Delete(); }
  Graphics(Graphics&&) = default;
  Graphics& operator=(Graphics&&) = default;

  bool Delete() override;
  // FlushIntentionFlush returns as soon as pending drawing is queued; FlushIntentionSync waits
  // until it has been carried out.
  void Flush(Gdiplus::FlushIntention intention = Gdiplus::FlushIntentionFlush);

  bool CreateFromHwnd(HWND window, std::optional<bool> use_icm = std::nullopt);
  bool CreateFromHdc(HDC dc, std::optional<HANDLE> device = std::nullopt);
  // GDI+ refuses to make a graphics for an image with an indexed pixel format, so bind only to
  // bitmaps in a direct-colour format.
  bool CreateFromImage(Image& image);

  // While the returned DC is held, GDI+ calls on this graphics fail as busy. Each GetHdc must be
  // matched by ReleaseHdc with the same DC before drawing through GDI+ again.
  HDC GetHdc();
  bool ReleaseHdc(HDC dc);

  Gdiplus::CompositingMode GetCompositingMode();
  bool SetCompositingMode(Gdiplus::CompositingMode mode);
  // The rendering origin anchors the pattern of dithering and hatch brushes; moving it shifts
  // where those patterns start.
  Point GetRenderingOrigin();
  bool SetRenderingOrigin(int x, int y);
  Gdiplus::CompositingQuality GetCompositingQuality();
  bool SetCompositingQuality(Gdiplus::CompositingQuality quality);
  // Smoothing affects lines, curves and shape edges only; text antialiasing is chosen separately
  // by the text rendering hint.
  bool SetSmoothingMode(Gdiplus::SmoothingMode mode);
  Gdiplus::SmoothingMode GetSmoothingMode();
  bool SetTextRenderingHint(Gdiplus::TextRenderingHint hint);
  Gdiplus::TextRenderingHint GetTextRenderingHint();
  // The interpolation mode matters only when an image is scaled or rotated, for example in
  // Bitmap::RotateToBitmap.
  bool SetInterpolationMode(Gdiplus::InterpolationMode mode);
  Gdiplus::InterpolationMode GetInterpolationMode();
  // PixelOffsetModeHalf shifts pixel centres by half a pixel, which changes where image edges and
  // antialiased edges land.
  bool SetPixelOffsetMode(Gdiplus::PixelOffsetMode mode);
  Gdiplus::PixelOffsetMode GetPixelOffsetMode();

  bool SetTransform(const Matrix& matrix);
  // Copies the world transform into `target` (made first when it is empty).
  bool GetTransform(Matrix& target);
  bool ResetTransform();
  // With kPrepend the new matrix is applied to points before the existing world transform; with
  // the append order it is applied after it. Bitmap::RotateToBitmap relies on this order when it
  // chains prepended steps.
  bool MultiplyTransform(const Matrix& matrix, MatrixOrder order = kPrepend);
  bool TranslateTransform(float dx, float dy, MatrixOrder order = kPrepend);
  bool ScaleTransform(float sx, float sy, MatrixOrder order = kPrepend);
  // Scales about `centre` instead of the origin, so the centre point itself stays put.
  bool ScaleTransformAt(float sx, float sy, PointF centre, MatrixOrder order = kPrepend);
  // `angle` is in degrees; because the y axis points down, positive angles turn clockwise on
  // screen.
  bool RotateTransform(float angle, MatrixOrder order = kPrepend);
  bool RotateTransformAt(float angle, PointF centre, MatrixOrder order = kPrepend);
  // The page unit and page scale convert page coordinates, which come after the world transform,
  // into device pixels.
  bool SetPageUnit(Unit unit);
  Unit GetPageUnit();
  bool SetPageScale(float scale);
  float GetPageScale();
  // These report the resolution of the bound device or image, which GDI+ uses to convert physical
  // units into pixels.
  float GetDpiX();
  float GetDpiY();
  // Converts the points in place.
  bool TransformPoints(Gdiplus::CoordinateSpace destination, Gdiplus::CoordinateSpace source,
                       std::vector<PointF>& points);
  bool TransformPointsI(Gdiplus::CoordinateSpace destination, Gdiplus::CoordinateSpace source,
                        std::vector<Point>& points);
  // On a palettized surface this yields the palette colour GDI+ would actually show; on
  // true-colour surfaces the colour comes back as it went in.
  Argb GetNearestColor(Argb colour);

  bool DrawLine(const Pen& pen, float x1, float y1, float x2, float y2);
  bool DrawLineI(const Pen& pen, int x1, int y1, int x2, int y2);
  bool DrawLines(const Pen& pen, const std::vector<PointF>& points);
  bool DrawLinesI(const Pen& pen, const std::vector<Point>& points);
  // `start` and `sweep` are in degrees, measured clockwise from the x axis of the ellipse
  // inscribed in the rectangle.
  bool DrawArc(const Pen& pen, float x, float y, float width, float height, float start, float sweep);
  bool DrawArcI(const Pen& pen, int x, int y, int width, int height, float start, float sweep);
  // Points 1 and 4 are the ends of the curve; points 2 and 3 are control points that the curve
  // usually does not pass through.
  bool DrawBezier(const Pen& pen, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
  bool DrawBezierI(const Pen& pen, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // Needs 3n + 1 points: each further curve takes three new points and starts where the previous
  // one ended. With 7 points, for example, two curves are drawn.
  bool DrawBeziers(const Pen& pen, const std::vector<PointF>& points);
  bool DrawBeziersI(const Pen& pen, const std::vector<Point>& points);
  bool DrawRectangle(const Pen& pen, float x, float y, float width, float height);
  bool DrawRectangleI(const Pen& pen, int x, int y, int width, int height);
  bool DrawRectangles(const Pen& pen, const std::vector<RectF>& rects);
  bool DrawRectanglesI(const Pen& pen, const std::vector<Rect>& rects);
  bool DrawEllipse(const Pen& pen, float x, float y, float width, float height);
  bool DrawEllipseI(const Pen& pen, int x, int y, int width, int height);
  bool DrawPie(const Pen& pen, float x, float y, float width, float height, float start, float sweep);
  bool DrawPieI(const Pen& pen, int x, int y, int width, int height, float start, float sweep);
  // The last point is joined back to the first, so the outline is always closed.
  bool DrawPolygon(const Pen& pen, const std::vector<PointF>& points);
  bool DrawPolygonI(const Pen& pen, const std::vector<Point>& points);
  bool DrawPath(const Pen& pen, const GraphicsPath& path);
  // Draws a cardinal spline through every point at the default tension of 0.5.
  bool DrawCurve(const Pen& pen, const std::vector<PointF>& points);
  bool DrawCurveI(const Pen& pen, const std::vector<Point>& points);
  // A tension of 0 gives straight segments; higher values bend the curve more between points.
  bool DrawCurve2(const Pen& pen, const std::vector<PointF>& points, float tension);
  bool DrawCurve2I(const Pen& pen, const std::vector<Point>& points, float tension);
  // `offset` is the 0-based first point, `segments` the number of segments drawn.
  bool DrawCurve3(const Pen& pen, const std::vector<PointF>& points, int offset, int segments, float tension);
  bool DrawCurve3I(const Pen& pen, const std::vector<Point>& points, int offset, int segments, float tension);
  // Closed curves also join the last point smoothly back to the first.
  bool DrawClosedCurve(const Pen& pen, const std::vector<PointF>& points);
  bool DrawClosedCurveI(const Pen& pen, const std::vector<Point>& points);
  bool DrawClosedCurve2(const Pen& pen, const std::vector<PointF>& points, float tension);
  bool DrawClosedCurve2I(const Pen& pen, const std::vector<Point>& points, float tension);

  bool Clear(Argb colour);
  bool FillRectangle(const Brush& brush, float x, float y, float width, float height);
  bool FillRectangleRect(const Brush& brush, const RectF& rect);
  bool FillRectangleI(const Brush& brush, int x, int y, int width, int height);
  bool FillRectangles(const Brush& brush, const std::vector<RectF>& rects);
  bool FillRectanglesI(const Brush& brush, const std::vector<Rect>& rects);
  // FillModeAlternate fills areas crossed an odd number of times by a ray from inside;
  // FillModeWinding also takes the direction of the outline into account, so self-overlapping
  // areas stay filled.
  bool FillPolygon(const Brush& brush, const std::vector<PointF>& points, FillMode mode = Gdiplus::FillModeAlternate);
  bool FillPolygonI(const Brush& brush, const std::vector<Point>& points, FillMode mode = Gdiplus::FillModeAlternate);
  bool FillEllipse(const Brush& brush, float x, float y, float width, float height);
  bool FillEllipseI(const Brush& brush, int x, int y, int width, int height);
  bool FillPie(const Brush& brush, float x, float y, float width, float height, float start, float sweep);
  bool FillPieI(const Brush& brush, int x, int y, int width, int height, float start, float sweep);
  bool FillPath(const Brush& brush, const GraphicsPath& path);
  bool FillClosedCurve(const Brush& brush, const std::vector<PointF>& points);
  bool FillClosedCurve2(const Brush& brush, const std::vector<PointF>& points, float tension,
                        FillMode mode = Gdiplus::FillModeAlternate);
  bool FillClosedCurveI(const Brush& brush, const std::vector<Point>& points);
  bool FillClosedCurve2I(const Brush& brush, const std::vector<Point>& points, float tension,
                         FillMode mode = Gdiplus::FillModeAlternate);
  bool FillRegion(const Brush& brush, const Region& region);

  // Text is ANSI (GBK); the W forms take NUL-terminated UTF-16LE bytes.
  bool DrawString(const Text& text, const Font& font, const Brush& brush, const RectF& layout,
                  const StringFormat* format = nullptr);
  bool DrawStringW(const ByteSet& text, const Font& font, const Brush& brush, const RectF& layout,
                   const StringFormat* format = nullptr);
  // `bounds` receives the box the text would occupy in `layout`. A layout whose width or height is
  // 0 is treated by GDI+ as unbounded in that direction.
  bool MeasureString(const Text& text, const Font& font, const RectF& layout, const StringFormat* format,
                     RectF& bounds);
  bool MeasureStringW(const ByteSet& text, const Font& font, const RectF& layout, const StringFormat* format,
                      RectF& bounds);
  // Replaces `regions` by `count` regions, one per measurable character range of `format`.
  bool MeasureCharacterRanges(const Text& text, const Font& font, const RectF& layout, const StringFormat& format,
                              int count, std::vector<Region>& regions);
  bool MeasureCharacterRangesW(const ByteSet& text, const Font& font, const RectF& layout,
                               const StringFormat& format, int count, std::vector<Region>& regions);
  // One position per character, unless `flags` has DriverStringOptionsRealizedAdvance (4).
  bool DrawDriverString(const Text& text, const Font& font, const Brush& brush, const std::vector<PointF>& positions,
                        int flags = Gdiplus::DriverStringOptionsCmapLookup, const Matrix* matrix = nullptr);
  // With the default CmapLookup flag the text is taken as characters and mapped through the font's
  // cmap; without it the values are taken as glyph indices. `matrix`, when given, transforms the
  // glyphs.
  bool DrawDriverStringW(const ByteSet& text, const Font& font, const Brush& brush,
                         const std::vector<PointF>& positions, int flags = Gdiplus::DriverStringOptionsCmapLookup,
                         const Matrix* matrix = nullptr);
  // GDI+ accepts a gamma value from 0 to 12 for antialiased text; values outside that range are
  // refused.
  bool SetTextContrast(unsigned contrast);
  unsigned GetTextContrast();

  // At a point GDI+ scales by the image's DPI; skin pictures use DrawImageRect instead.
  bool DrawImage(const Image& image, float x, float y);
  bool DrawImageI(const Image& image, int x, int y);
  // Cached bitmaps are drawn at integer positions only. GDI+ refuses to draw them while the world
  // transform does more than translate.
  bool DrawCachedBitmap(const CachedBitmap& cached, int x, int y);
  // The whole image stretched into the destination (pixel-exact at its own size).
  bool DrawImageRect(Image& image, float x, float y, float width, float height, Unit source_unit = Gdiplus::UnitPixel);
  bool DrawImageRectI(Image& image, int x, int y, int width, int height, Unit source_unit = Gdiplus::UnitPixel);
  // Three destination points: upper-left, upper-right, lower-left.
  bool DrawImagePoints(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3);
  bool DrawImagePointsI(const Image& image, int x1, int y1, int x2, int y2, int x3, int y3);
  // Draws only the part of the image that lies inside the source rectangle, with its upper-left
  // corner at (x, y).
  bool DrawImagePointRect(const Image& image, float x, float y, float source_x, float source_y, float source_width,
                          float source_height, Unit source_unit = Gdiplus::UnitPixel);
  bool DrawImagePointRectI(const Image& image, int x, int y, int source_x, int source_y, int source_width,
                           int source_height, Unit source_unit = Gdiplus::UnitPixel);
  // Draws with the alpha of every pixel multiplied by `opacity` (0.0 to 1.0).
  bool DrawImageWithOpacity(const Image& image, float x, float y, float width, float height, float source_x,
                            float source_y, float source_width, float source_height, float opacity);
  // A null `attributes` draws the colours unchanged; otherwise the colour matrix, colour keys and
  // wrap mode stored in it apply.
  bool DrawImageRectRect(const Image& image, const RectF& destination, const RectF& source,
                         Unit source_unit = Gdiplus::UnitPixel, const ImageAttributes* attributes = nullptr);
  bool DrawImageRectRectI(const Image& image, const Rect& destination, const Rect& source,
                          Unit source_unit = Gdiplus::UnitPixel, const ImageAttributes* attributes = nullptr);
  // Maps the source rectangle onto the parallelogram spanned by the same three points as
  // DrawImagePoints.
  bool DrawImagePointsRect(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3,
                           const RectF& source, Unit source_unit = Gdiplus::UnitPixel,
                           const ImageAttributes* attributes = nullptr);
  bool DrawImagePointsRectI(const Image& image, int x1, int y1, int x2, int y2, int x3, int y3, const Rect& source,
                            Unit source_unit = Gdiplus::UnitPixel, const ImageAttributes* attributes = nullptr);

  // CombineModeReplace discards the old clip; the other combine modes merge the new area with the
  // current clip.
  bool SetClipGraphics(const Graphics& other, CombineMode mode = Gdiplus::CombineModeReplace);
  bool SetClipPath(const GraphicsPath& path, CombineMode mode = Gdiplus::CombineModeReplace);
  bool SetClipRect(float x, float y, float width, float height, CombineMode mode = Gdiplus::CombineModeReplace);
  bool SetClipRectI(int x, int y, int width, int height, CombineMode mode = Gdiplus::CombineModeReplace);
  bool SetClipRegion(const Region& region, CombineMode mode = Gdiplus::CombineModeReplace);
  // The region of a GDI HRGN is in device coordinates.
  bool SetClipHrgn(HRGN region, CombineMode mode = Gdiplus::CombineModeReplace);
  bool ResetClip();
  // Moves the clip area itself by the offset, in world units.
  bool TranslateClip(float dx, float dy);
  bool TranslateClipI(int dx, int dy);
  // Copies the clip into `target` (made first when it is empty).
  bool GetClip(Region& target);
  // The bounds are in world coordinates, so they change along with the transform.
  RectF GetClipBounds();
  Rect GetClipBoundsI();
  // The visible clip is the clip intersected with the visible area of the window or device, so it
  // can be smaller than the clip itself.
  RectF GetVisibleClipBounds();
  Rect GetVisibleClipBoundsI();
  bool IsClipEmpty();
  bool IsVisibleClipEmpty();
  // True when the point lies inside the visible clip.
  bool IsVisiblePoint(float x, float y);
  bool IsVisiblePointI(int x, int y);
  bool IsVisibleRect(float x, float y, float width, float height);
  bool IsVisibleRectI(int x, int y, int width, int height);

  // Restoring a state also discards every state saved after it, so tokens must be restored
  // innermost first.
  GraphicsState Save();
  bool Restore(GraphicsState state);
  // Opens a nested drawing scope whose transform maps `source` onto `destination`. EndContainer
  // closes it and brings back the earlier transform, clip and modes.
  GraphicsContainer BeginContainer(const RectF& destination, const RectF& source, Unit unit);
  GraphicsContainer BeginContainerI(const Rect& destination, const Rect& source, Unit unit);
  // Opens a container with no extra mapping.
  GraphicsContainer BeginContainer2();
  bool EndContainer(GraphicsContainer container);
  // Embeds the bytes in the metafile being recorded; it has an effect only when this graphics
  // records into a metafile.
  bool Comment(const ByteSet& data);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  // A typed view of the handle that DrawingObject stores.
  Gdiplus::GpGraphics* native() const { return As<Gdiplus::GpGraphics>(); }
  // The private helpers take WideText instead of Text or ByteSet.
  bool DrawWideString(const WideText& text, const Font& font, const Brush& brush, const RectF& layout,
                      const StringFormat* format);
  bool MeasureWideString(const WideText& text, const Font& font, const RectF& layout,
                         const StringFormat* format, RectF& bounds);
  bool MeasureWideRanges(const WideText& text, const Font& font, const RectF& layout,
                         const StringFormat& format, int count, std::vector<Region>& regions);
  bool DrawWideDriverString(const WideText& text, const Font& font, const Brush& brush,
                            const std::vector<PointF>& positions, int flags, const Matrix* matrix);

  // Used only by DrawImageWithOpacity, made on first use.
  ImageAttributes opacity_attributes_;
};
