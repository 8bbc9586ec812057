/*
 * Declares Pen, a DrawingObject that owns one native GDI+ pen. Its width, caps, joins, alignment,
 * transform, fill and dash settings are each read or changed through one call. Setters and the
 * create calls return true on success, while getters return the value directly. A pen is made with
 * CreatePen1 or CreatePen2, or by another pen's ClonePen.
 */
#pragma once
// Stroke objects. Colours are ARGB, already converted by the caller with ColorToArgb.
#include <vector>

#include "draw/drawing_object.h"

class Brush;
class Matrix;

class Pen : public DrawingObject {
 public:
  Pen() = default;
  // Releases the native pen through Delete when the Pen is destroyed.
  ~Pen() override { Delete(); }
  // Declaring the move members deletes the implicit copy operations, so a Pen can be moved but not
  // copied.
  Pen(Pen&&) = default;
  Pen& operator=(Pen&&) = default;

  // A width of 1 in UnitWorld is measured in world units and so scales with the graphics' world
  // transform.
  bool CreatePen1(Argb colour, float width = 1.0f, Unit unit = Gdiplus::UnitWorld);
  bool CreatePen2(const Brush& brush, float width = 1.0f, Unit unit = Gdiplus::UnitWorld);
  // Makes target an independent copy of this pen; this pen is unchanged.
  bool ClonePen(Pen& target);

  float GetPenWidth();
  bool SetPenWidth(float width);
  Unit GetPenUnit();
  bool SetPenUnit(Unit unit);
  bool SetPenLineCap197819(Gdiplus::LineCap start, Gdiplus::LineCap end, Gdiplus::DashCap dash);
  bool SetPenLineCap197819Again(Gdiplus::LineCap start, Gdiplus::LineCap end, Gdiplus::DashCap dash);
  bool SetPenStartCap(Gdiplus::LineCap cap);
  bool SetPenEndCap(Gdiplus::LineCap cap);
  bool SetPenDashCap197819(Gdiplus::DashCap cap);
  Gdiplus::LineCap GetPenStartCap();
  Gdiplus::LineCap GetPenEndCap();
  Gdiplus::DashCap GetPenDashCap197819();
  Gdiplus::DashCap GetPenDashCap197819Again();
  bool SetPenLineJoin(Gdiplus::LineJoin join);
  Gdiplus::LineJoin GetPenLineJoin();
  bool SetPenMiterLimit(float limit);
  float GetPenMiterLimit();
  bool SetPenMode(Gdiplus::PenAlignment mode);
  Gdiplus::PenAlignment GetPenMode();

  bool SetPenTransform(const Matrix& matrix);
  // Copies the pen's transform into `target` (made first when it is empty).
  bool GetPenTransform(Matrix& target);
  bool ResetPenTransform();
  // kPrepend by default, which applies the new matrix before the existing transform.
  bool MultiplyPenTransform(const Matrix& matrix, MatrixOrder order = kPrepend);
  bool RotatePenTransform(float angle, MatrixOrder order = kPrepend);
  // Rotates about centre rather than the origin.
  bool RotatePenTransformAt(float angle, PointF centre, MatrixOrder order = kPrepend);
  bool ScalePenTransform(float sx, float sy, MatrixOrder order = kPrepend);
  bool ScalePenTransformAt(float sx, float sy, PointF centre, MatrixOrder order = kPrepend);
  bool TranslatePenTransform(float dx, float dy, MatrixOrder order = kPrepend);

  Argb GetPenColor();
  bool SetPenColor(Argb colour);
  bool SetPenBrushFill(const Brush& brush);
  // The pen's fill as a new brush in `target`.
  bool GetPenBrushFill(Brush& target);
  Gdiplus::PenType GetPenFillType();

  bool SetPenDashStyle(Gdiplus::DashStyle style);
  Gdiplus::DashStyle GetPenDashStyle();
  float GetPenDashOffset();
  bool SetPenDashOffset(float offset);
  // Empty for a solid pen; `dashes` is left as it was when GDI+ refuses the count.
  bool GetPenDashArray(std::vector<float>& dashes);
  bool SetPenDashArray(const std::vector<float>& dashes);
  bool SetPenCompoundArray(const std::vector<float>& compounds);
  bool GetPenCompoundArray(std::vector<float>& compounds);

 protected:
  // Given the native handle to free; Pen deletes it as a GDI+ pen.
  Status DestroyNative(void* handle) override;

 private:
  // The stored handle typed as a GDI+ pen, passed to GDI+ by the getters, setters and ClonePen.
  Gdiplus::GpPen* native() const { return As<Gdiplus::GpPen>(); }
};
