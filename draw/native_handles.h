/*
 * Gives the drawing layer one function per wrapper class that returns its GDI+ handle, each a
 * one-line call to NativeOf typed with the matching flat-API handle type, plus field-by-field
 * conversions between the layer's own rectangle and point records and the GDI+ ones.
 */
#pragma once
// Inside the drawing layer: the GDI+ handle of each wrapper kind, typed for the flat API
// (null for an empty wrapper or a wrapper left out).
#include "draw/brush.h"
#include "draw/font.h"
#include "draw/graphics.h"
#include "draw/image.h"
#include "draw/path.h"
#include "draw/pen.h"

namespace gp = Gdiplus;

inline gp::GpGraphics* GraphicsOf(const Graphics& graphics) { return NativeOf<gp::GpGraphics>(graphics); }
// The pointer overloads serve optional arguments, such as the Graphics that visibility tests
// default to nullptr, so callers can pass nullptr for an omitted object.
inline gp::GpGraphics* GraphicsOf(const Graphics* graphics) { return NativeOf<gp::GpGraphics>(graphics); }
inline gp::GpPen* PenOf(const Pen& pen) { return NativeOf<gp::GpPen>(pen); }
inline gp::GpBrush* BrushOf(const Brush& brush) { return NativeOf<gp::GpBrush>(brush); }
inline gp::GpPath* PathOf(const GraphicsPath& path) { return NativeOf<gp::GpPath>(path); }
inline gp::GpRegion* RegionOf(const Region& region) { return NativeOf<gp::GpRegion>(region); }
inline gp::GpMatrix* MatrixOf(const Matrix& matrix) { return NativeOf<gp::GpMatrix>(matrix); }
inline gp::GpMatrix* MatrixOf(const Matrix* matrix) { return NativeOf<gp::GpMatrix>(matrix); }
inline gp::GpImage* ImageOf(const Image& image) { return NativeOf<gp::GpImage>(image); }
inline gp::GpFont* FontOf(const Font& font) { return NativeOf<gp::GpFont>(font); }
inline gp::GpFontFamily* FamilyOf(const FontFamily& family) { return NativeOf<gp::GpFontFamily>(family); }
inline gp::GpStringFormat* FormatOf(const StringFormat& format) { return NativeOf<gp::GpStringFormat>(format); }
inline gp::GpStringFormat* FormatOf(const StringFormat* format) { return NativeOf<gp::GpStringFormat>(format); }
inline gp::GpImageAttributes* AttributesOf(const ImageAttributes* attributes) {
  return NativeOf<gp::GpImageAttributes>(attributes);
}

// ToGdi copies the layer's lowercase fields into GDI+ records and FromGdi copies the capitalized
// GDI+ fields back, in the same order and with no checks or rounding.
inline gp::RectF ToGdi(const RectF& r) { return gp::RectF(r.x, r.y, r.width, r.height); }
inline gp::Rect ToGdi(const Rect& r) { return gp::Rect(r.x, r.y, r.width, r.height); }
inline gp::PointF ToGdi(const PointF& p) { return gp::PointF(p.x, p.y); }
inline gp::Point ToGdi(const Point& p) { return gp::Point(p.x, p.y); }
inline RectF FromGdi(const gp::RectF& r) { return {r.X, r.Y, r.Width, r.Height}; }
inline Rect FromGdi(const gp::Rect& r) { return {r.X, r.Y, r.Width, r.Height}; }
inline PointF FromGdi(const gp::PointF& p) { return {p.X, p.Y}; }
inline Point FromGdi(const gp::Point& p) { return {p.X, p.Y}; }
