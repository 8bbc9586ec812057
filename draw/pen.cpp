/*
 * Wraps one native GDI+ pen in member functions, each forwarding to a single GDI+ flat-API call on
 * the handle from native(). Creation and cloning hand Create or CreateInto a lambda that writes
 * the new handle through the out pointer it is given. Getters hand Read a lambda that fills the
 * out parameter, and Read returns the value. Setters pass the returned Status through Check to get
 * a bool. Array properties use ReadArray, which asks for a count before the values, and WithArray,
 * which passes a pointer and a count.
 */
#include "draw/pen.h"

#include "draw/native_handles.h"

// Receives the stored untyped handle, casts it back to the pen type GdipDeletePen takes, and
// returns that call's status.
Status Pen::DestroyNative(void* handle) { return Gdip().GdipDeletePen(static_cast<gp::GpPen*>(handle)); }

bool Pen::CreatePen1(Argb colour, float width, Unit unit) {
  // GdipCreatePen1 makes a solid pen from the ARGB colour and writes the new handle through out,
  // which Create supplies.
  return Create<gp::GpPen>([&](auto out) { return Gdip().GdipCreatePen1(colour, width, unit, out); });
}

bool Pen::CreatePen2(const Brush& brush, float width, Unit unit) {
  // The pen takes its fill from the brush's native handle; width and unit mean the same as in
  // CreatePen1.
  return Create<gp::GpPen>([&](auto out) { return Gdip().GdipCreatePen2(BrushOf(brush), width, unit, out); });
}

bool Pen::ClonePen(Pen& target) {
  // The clone goes into target, not into this pen, so this pen keeps its handle and the two native
  // pens are separate objects afterwards.
  return CreateInto<gp::GpPen>(target, [&](auto out) { return Gdip().GdipClonePen(native(), out); });
}

float Pen::GetPenWidth() {
  // The width is measured in the unit GetPenUnit reports.
  return Read<float>([&](auto out) { return Gdip().GdipGetPenWidth(native(), out); });
}

bool Pen::SetPenWidth(float width) { return Check(Gdip().GdipSetPenWidth(native(), width)); }

Unit Pen::GetPenUnit() {
  return Read<Unit>([&](auto out) { return Gdip().GdipGetPenUnit(native(), out); });
}

bool Pen::SetPenUnit(Unit unit) { return Check(Gdip().GdipSetPenUnit(native(), unit)); }

// Sets the start cap, end cap and dash cap in one GDI+ call.
bool Pen::SetPenLineCap197819(gp::LineCap start, gp::LineCap end, gp::DashCap dash) {
  return Check(Gdip().GdipSetPenLineCap197819(native(), start, end, dash));
}

bool Pen::SetPenLineCap197819Again(gp::LineCap start, gp::LineCap end, gp::DashCap dash) {
  // Forwards unchanged to SetPenLineCap197819, so both give the same result.
  return SetPenLineCap197819(start, end, dash);
}

bool Pen::SetPenStartCap(gp::LineCap cap) { return Check(Gdip().GdipSetPenStartCap(native(), cap)); }

bool Pen::SetPenEndCap(gp::LineCap cap) { return Check(Gdip().GdipSetPenEndCap(native(), cap)); }

bool Pen::SetPenDashCap197819(gp::DashCap cap) { return Check(Gdip().GdipSetPenDashCap197819(native(), cap)); }

gp::LineCap Pen::GetPenStartCap() {
  return Read<gp::LineCap>([&](auto out) { return Gdip().GdipGetPenStartCap(native(), out); });
}

gp::LineCap Pen::GetPenEndCap() {
  return Read<gp::LineCap>([&](auto out) { return Gdip().GdipGetPenEndCap(native(), out); });
}

gp::DashCap Pen::GetPenDashCap197819() {
  return Read<gp::DashCap>([&](auto out) { return Gdip().GdipGetPenDashCap197819(native(), out); });
}

// Forwards to GetPenDashCap197819 and returns the same value.
gp::DashCap Pen::GetPenDashCap197819Again() { return GetPenDashCap197819(); }

bool Pen::SetPenLineJoin(gp::LineJoin join) { return Check(Gdip().GdipSetPenLineJoin(native(), join)); }

gp::LineJoin Pen::GetPenLineJoin() {
  return Read<gp::LineJoin>([&](auto out) { return Gdip().GdipGetPenLineJoin(native(), out); });
}

// The miter limit only takes effect while the line join is a miter join.
bool Pen::SetPenMiterLimit(float limit) { return Check(Gdip().GdipSetPenMiterLimit(native(), limit)); }

float Pen::GetPenMiterLimit() {
  return Read<float>([&](auto out) { return Gdip().GdipGetPenMiterLimit(native(), out); });
}

// PenAlignmentInset draws the stroke inside the shape's outline instead of centred on it.
bool Pen::SetPenMode(gp::PenAlignment mode) { return Check(Gdip().GdipSetPenMode(native(), mode)); }

gp::PenAlignment Pen::GetPenMode() {
  return Read<gp::PenAlignment>([&](auto out) { return Gdip().GdipGetPenMode(native(), out); });
}

bool Pen::SetPenTransform(const Matrix& matrix) {
  return Check(Gdip().GdipSetPenTransform(native(), MatrixOf(matrix)));
}

bool Pen::GetPenTransform(Matrix& target) {
  // GdipGetPenTransform copies into an existing matrix, so an empty target first gets a native
  // matrix. If making it fails, Check is given that failure's status instead.
  if (target.IsEmpty() && !target.CreateMatrix()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetPenTransform(native(), MatrixOf(target)));
}

bool Pen::ResetPenTransform() { return Check(Gdip().GdipResetPenTransform(native())); }

// With MatrixOrderPrepend the given matrix is applied before the pen's existing transform; with
// append it is applied after.
bool Pen::MultiplyPenTransform(const Matrix& matrix, MatrixOrder order) {
  return Check(Gdip().GdipMultiplyPenTransform(native(), MatrixOf(matrix), order));
}

bool Pen::RotatePenTransform(float angle, MatrixOrder order) {
  return Check(Gdip().GdipRotatePenTransform(native(), angle, order));
}

bool Pen::RotatePenTransformAt(float angle, PointF centre, MatrixOrder order) {
  // The rotation is passed as two callbacks, one translating and one rotating, and TransformAbout
  // receives them together with centre and order. Each callback is given the order it should use.
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslatePenTransform(native(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipRotatePenTransform(native(), angle, o); }));
}

bool Pen::ScalePenTransform(float sx, float sy, MatrixOrder order) {
  return Check(Gdip().GdipScalePenTransform(native(), sx, sy, order));
}

bool Pen::ScalePenTransformAt(float sx, float sy, PointF centre, MatrixOrder order) {
  // Built the same way as RotatePenTransformAt, with a scaling step in place of the rotation.
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslatePenTransform(native(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipScalePenTransform(native(), sx, sy, o); }));
}

bool Pen::TranslatePenTransform(float dx, float dy, MatrixOrder order) {
  return Check(Gdip().GdipTranslatePenTransform(native(), dx, dy, order));
}

Argb Pen::GetPenColor() {
  return Read<Argb>([&](auto out) { return Gdip().GdipGetPenColor(native(), out); });
}

bool Pen::SetPenColor(Argb colour) { return Check(Gdip().GdipSetPenColor(native(), colour)); }

// Replaces the pen's fill with the brush; GetPenFillType then reports that brush's kind instead of
// a solid colour.
bool Pen::SetPenBrushFill(const Brush& brush) { return Check(Gdip().GdipSetPenBrushFill(native(), BrushOf(brush))); }

bool Pen::GetPenBrushFill(Brush& target) {
  // GDI+ hands back a new brush handle, and CreateInto stores it in target.
  return CreateInto<gp::GpBrush>(target, [&](auto out) { return Gdip().GdipGetPenBrushFill(native(), out); });
}

gp::PenType Pen::GetPenFillType() {
  return Read<gp::PenType>([&](auto out) { return Gdip().GdipGetPenFillType(native(), out); });
}

bool Pen::SetPenDashStyle(gp::DashStyle style) { return Check(Gdip().GdipSetPenDashStyle(native(), style)); }

gp::DashStyle Pen::GetPenDashStyle() {
  return Read<gp::DashStyle>([&](auto out) { return Gdip().GdipGetPenDashStyle(native(), out); });
}

float Pen::GetPenDashOffset() {
  return Read<float>([&](auto out) { return Gdip().GdipGetPenDashOffset(native(), out); });
}

bool Pen::SetPenDashOffset(float offset) { return Check(Gdip().GdipSetPenDashOffset(native(), offset)); }

bool Pen::GetPenDashArray(std::vector<float>& dashes) {
  // ReadArray first asks GDI+ for the dash count, then for that many values.
  return ReadArray(
      dashes, [&](INT* count) { return Gdip().GdipGetPenDashCount(native(), count); },
      [&](float* values, INT count) { return Gdip().GdipGetPenDashArray(native(), values, count); });
}

bool Pen::SetPenDashArray(const std::vector<float>& dashes) {
  // WithArray passes the vector's data pointer and its size as an INT.
  return WithArray<float>(dashes, [&](const float* values, INT count) {
    return Gdip().GdipSetPenDashArray(native(), values, count);
  });
}

bool Pen::SetPenCompoundArray(const std::vector<float>& compounds) {
  // A compound array holds rising fractions of the pen width from 0 to 1, in pairs. For example,
  // {0, 0.25, 0.75, 1} draws two stripes, each a quarter of the width.
  return WithArray<float>(compounds, [&](const float* values, INT count) {
    return Gdip().GdipSetPenCompoundArray(native(), values, count);
  });
}

bool Pen::GetPenCompoundArray(std::vector<float>& compounds) {
  // Follows the dash-array pattern: the compound count first, then that many values.
  return ReadArray(
      compounds, [&](INT* count) { return Gdip().GdipGetPenCompoundCount(native(), count); },
      [&](float* values, INT count) { return Gdip().GdipGetPenCompoundArray(native(), values, count); });
}
