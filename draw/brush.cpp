/*
 * Wraps the GDI+ flat brush API for solid, texture, linear-gradient and path-gradient brushes.
 * Each method forwards to one Gdip call on the handle that As casts to the brush's native type,
 * and reduces the outcome to a bool or a read value. Creation goes through Create or CreateInto,
 * which hand a lambda the out-pointer that the Gdip constructor fills. Setters pass their status
 * through Check, and getters go through Read, ReadFlag or ReadArrayPair. A subclass's other
 * methods act on the handle that one of its Create methods made. Transform and path getters make
 * an empty target before GDI+ copies into it.
 */
#include "draw/brush.h"

#include "draw/native_handles.h"

using Fill = gp::GpSolidFill;
using Texture = gp::GpTexture;
using Line = gp::GpLineGradient;
using PathGradient = gp::GpPathGradient;

// ---- Brush ----

Status Brush::DestroyNative(void* handle) { return Gdip().GdipDeleteBrush(static_cast<gp::GpBrush*>(handle)); }

// The clone is a separate native brush that target owns, so it stays usable after this brush is
// deleted. It keeps its native kind even though target is only a Brush.
bool Brush::Clone(Brush& target) {
  return CreateInto<gp::GpBrush>(target, [&](auto out) { return Gdip().GdipCloneBrush(As<gp::GpBrush>(), out); });
}

// Reports the native kind. A brush held as a plain Brush, as after Clone, can be checked this way
// before a subclass method casts its handle.
gp::BrushType Brush::GetType() {
  return Read<gp::BrushType>([&](auto out) { return Gdip().GdipGetBrushType(As<gp::GpBrush>(), out); });
}

// ---- SolidBrush ----

bool SolidBrush::CreateSolidFill(Argb colour) {
  // The colour goes to GDI+ as the packed ARGB value the header describes, with no conversion
  // here.
  return Create<Fill>([&](auto out) { return Gdip().GdipCreateSolidFill(colour, out); });
}

// Changes the colour of the existing native brush in place; no new handle is made.
bool SolidBrush::SetSolidFillColor(Argb colour) { return Check(Gdip().GdipSetSolidFillColor(As<Fill>(), colour)); }

Argb SolidBrush::GetSolidFillColor() {
  return Read<Argb>([&](auto out) { return Gdip().GdipGetSolidFillColor(As<Fill>(), out); });
}

// ---- TextureBrush ----

bool TextureBrush::CreateTexture(const Image& image, WrapMode wrap) {
  // Tiles or wraps the whole image, whose native handle comes from ImageOf and is read by GDI+ at
  // creation.
  return Create<Texture>([&](auto out) { return Gdip().GdipCreateTexture(ImageOf(image), wrap, out); });
}

// The rectangle picks part of image. For example, 0, 0, 16, 16 makes the brush repeat only the
// top-left 16 by 16 block.
bool TextureBrush::CreateTexture2(const Image& image, float x, float y, float width, float height, WrapMode wrap) {
  return Create<Texture>(
      [&](auto out) { return Gdip().GdipCreateTexture2(ImageOf(image), wrap, x, y, width, height, out); });
}

// Integer form of CreateTexture2, with the same GDI+ argument order.
bool TextureBrush::CreateTexture2I(const Image& image, int x, int y, int width, int height, WrapMode wrap) {
  return Create<Texture>(
      [&](auto out) { return Gdip().GdipCreateTexture2I(ImageOf(image), wrap, x, y, width, height, out); });
}

// Takes image attributes in place of a wrap mode. attributes may be left as nullptr and is passed
// on through AttributesOf.
bool TextureBrush::CreateTextureIA(const Image& image, float x, float y, float width, float height,
                                   const ImageAttributes* attributes) {
  return Create<Texture>([&](auto out) {
    return Gdip().GdipCreateTextureIA(ImageOf(image), AttributesOf(attributes), x, y, width, height, out);
  });
}

// Integer form of CreateTextureIA.
bool TextureBrush::CreateTextureIAI(const Image& image, int x, int y, int width, int height,
                                    const ImageAttributes* attributes) {
  return Create<Texture>([&](auto out) {
    return Gdip().GdipCreateTextureIAI(ImageOf(image), AttributesOf(attributes), x, y, width, height, out);
  });
}

// GDI+ copies the transform into an existing native matrix, so an empty target gets one made
// first. If that fails, the matrix's own last status is reported. A target that already holds a
// matrix is overwritten in place.
bool TextureBrush::GetTextureTransform(Matrix& target) {
  if (target.IsEmpty() && !target.CreateMatrix()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetTextureTransform(As<Texture>(), MatrixOf(target)));
}

// GDI+ keeps its own copy of the values, so matrix may change or be destroyed afterwards without
// affecting the brush.
bool TextureBrush::SetTextureTransform(const Matrix& matrix) {
  return Check(Gdip().GdipSetTextureTransform(As<Texture>(), MatrixOf(matrix)));
}

// Restores the identity transform, dropping every earlier translate, scale, rotate or multiply.
bool TextureBrush::ResetTextureTransform() { return Check(Gdip().GdipResetTextureTransform(As<Texture>())); }

// With kPrepend, matrix is applied before the current transform; with the append order, it is
// applied after it.
bool TextureBrush::MultiplyTextureTransform(const Matrix& matrix, MatrixOrder order) {
  return Check(Gdip().GdipMultiplyTextureTransform(As<Texture>(), MatrixOf(matrix), order));
}

bool TextureBrush::TranslateTextureTransform(float dx, float dy, MatrixOrder order) {
  return Check(Gdip().GdipTranslateTextureTransform(As<Texture>(), dx, dy, order));
}

bool TextureBrush::ScaleTextureTransform(float sx, float sy, MatrixOrder order) {
  return Check(Gdip().GdipScaleTextureTransform(As<Texture>(), sx, sy, order));
}

// TransformAbout receives the centre and the order, plus two steps that act on this brush's own
// texture transform. The translate step takes an offset and an order; the scale step takes only an
// order. Both return the raw GDI+ status, and Check turns the combined result into the bool.
bool TextureBrush::ScaleTextureTransformAt(float sx, float sy, PointF centre, MatrixOrder order) {
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateTextureTransform(As<Texture>(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipScaleTextureTransform(As<Texture>(), sx, sy, o); }));
}

// angle is in degrees, as GDI+ takes it.
bool TextureBrush::RotateTextureTransform(float angle, MatrixOrder order) {
  return Check(Gdip().GdipRotateTextureTransform(As<Texture>(), angle, order));
}

// Same composition as ScaleTextureTransformAt, with the rotation in place of the scale step.
bool TextureBrush::RotateTextureTransformAt(float angle, PointF centre, MatrixOrder order) {
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateTextureTransform(As<Texture>(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipRotateTextureTransform(As<Texture>(), angle, o); }));
}

WrapMode TextureBrush::GetTextureWrapMode() {
  return Read<WrapMode>([&](auto out) { return Gdip().GdipGetTextureWrapMode(As<Texture>(), out); });
}

bool TextureBrush::SetTextureWrapMode(WrapMode wrap) {
  return Check(Gdip().GdipSetTextureWrapMode(As<Texture>(), wrap));
}

// Any image that target already holds is dropped before the new handle goes in, so nothing it
// owned is left behind when CreateInto fills it.
bool TextureBrush::GetTextureImage(Image& target) {
  target.Delete();
  return CreateInto<gp::GpImage>(target, [&](auto out) { return Gdip().GdipGetTextureImage(As<Texture>(), out); });
}

// ---- LinearGradientBrush ----

bool LinearGradientBrush::CreateLineBrush(PointF start, PointF end, Argb start_colour, Argb end_colour) {
  // GDI+ takes the end points by pointer, so they are converted into locals that the lambda reads
  // while the call runs.
  gp::PointF from = ToGdi(start), to = ToGdi(end);
  return Create<Line>([&](auto out) {
    // Every line-brush constructor here fixes the wrap mode to tiling; SetLineWrapMode changes it
    // afterwards.
    return Gdip().GdipCreateLineBrush(&from, &to, start_colour, end_colour, gp::WrapModeTile, out);
  });
}

bool LinearGradientBrush::CreateLineBrushI(Point start, Point end, Argb start_colour, Argb end_colour) {
  // Integer form; the points are converted to GDI+'s integer point records.
  gp::Point from = ToGdi(start), to = ToGdi(end);
  return Create<Line>([&](auto out) {
    return Gdip().GdipCreateLineBrushI(&from, &to, start_colour, end_colour, gp::WrapModeTile, out);
  });
}

bool LinearGradientBrush::CreateLineBrushFromRect(const RectF& rect, Argb start_colour, Argb end_colour,
                                                  gp::LinearGradientMode mode) {
  gp::RectF area = ToGdi(rect);
  // mode picks the gradient direction across rect from GDI+'s fixed set, unlike the angle
  // constructors below.
  return Create<Line>([&](auto out) {
    return Gdip().GdipCreateLineBrushFromRect(&area, start_colour, end_colour, mode, gp::WrapModeTile, out);
  });
}

bool LinearGradientBrush::CreateLineBrushFromRectI(const Rect& rect, Argb start_colour, Argb end_colour,
                                                   gp::LinearGradientMode mode) {
  gp::Rect area = ToGdi(rect);
  return Create<Line>([&](auto out) {
    return Gdip().GdipCreateLineBrushFromRectI(&area, start_colour, end_colour, mode, gp::WrapModeTile, out);
  });
}

// angle is in degrees, and scalable is passed to GDI+ as its flag for whether the angle is
// scalable.
bool LinearGradientBrush::CreateLineBrushFromRectWithAngle(const RectF& rect, Argb start_colour, Argb end_colour,
                                                           float angle, bool scalable) {
  gp::RectF area = ToGdi(rect);
  return Create<Line>([&](auto out) {
    return Gdip().GdipCreateLineBrushFromRectWithAngle(&area, start_colour, end_colour, angle, scalable,
                                                       gp::WrapModeTile, out);
  });
}

// Integer form of CreateLineBrushFromRectWithAngle.
bool LinearGradientBrush::CreateLineBrushFromRectWithAngleI(const Rect& rect, Argb start_colour, Argb end_colour,
                                                            float angle, bool scalable) {
  gp::Rect area = ToGdi(rect);
  return Create<Line>([&](auto out) {
    return Gdip().GdipCreateLineBrushFromRectWithAngleI(&area, start_colour, end_colour, angle, scalable,
                                                        gp::WrapModeTile, out);
  });
}

// GDI+ fills a two-element array with the start colour first. Reading into a local leaves both
// outputs untouched when the call fails.
bool LinearGradientBrush::GetLineColors(Argb& start_colour, Argb& end_colour) {
  Argb colours[2] = {};
  if (!Check(Gdip().GdipGetLineColors(As<Line>(), colours))) return false;
  start_colour = colours[0];
  end_colour = colours[1];
  return true;
}

// Both end colours change in one native call.
bool LinearGradientBrush::SetLineColors(Argb start_colour, Argb end_colour) {
  return Check(Gdip().GdipSetLineColors(As<Line>(), start_colour, end_colour));
}

// FromGdi converts the rectangle GDI+ reports back to this library's RectF.
RectF LinearGradientBrush::GetLineRect() {
  return FromGdi(Read<gp::RectF>([&](auto out) { return Gdip().GdipGetLineRect(As<Line>(), out); }));
}

Rect LinearGradientBrush::GetLineRectI() {
  return FromGdi(Read<gp::Rect>([&](auto out) { return Gdip().GdipGetLineRectI(As<Line>(), out); }));
}

bool LinearGradientBrush::SetLineGammaCorrection(bool use_gamma) {
  return Check(Gdip().GdipSetLineGammaCorrection(As<Line>(), use_gamma));
}

// GDI+ reports a BOOL, which ReadFlag turns into bool.
bool LinearGradientBrush::GetLineGammaCorrection() {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipGetLineGammaCorrection(As<Line>(), out); });
}

bool LinearGradientBrush::SetLineBlend(const std::vector<float>& factors, const std::vector<float>& positions) {
  // WithArrayPair hands the lambda the data of both vectors and one count. For example, factors 0,
  // 1, 0 at positions 0, 0.5, 1 put the full end colour in the middle of the line and the start
  // colour at both ends.
  return WithArrayPair(factors, positions, [&](const float* f, const float* p, INT count) {
    return Gdip().GdipSetLineBlend(As<Line>(), f, p, count);
  });
}

bool LinearGradientBrush::GetLineBlend(std::vector<float>& factors, std::vector<float>& positions) {
  // The count query is the same one GetLineBlendCount uses; the fill call then receives pointers
  // for both outputs and a count.
  return ReadArrayPair(
      factors, positions, [&](INT* count) { return Gdip().GdipGetLineBlendCount(As<Line>(), count); },
      [&](float* f, float* p, INT count) { return Gdip().GdipGetLineBlend(As<Line>(), f, p, count); });
}

int LinearGradientBrush::GetLineBlendCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetLineBlendCount(As<Line>(), out); });
}

// A preset blend gives explicit colours at positions instead of factors between the two end
// colours. For example, three colours at 0, 0.5 and 1 pass through a middle colour.
bool LinearGradientBrush::SetLinePresetBlend(const std::vector<Argb>& colours, const std::vector<float>& positions) {
  return WithArrayPair(colours, positions, [&](const Argb* c, const float* p, INT count) {
    return Gdip().GdipSetLinePresetBlend(As<Line>(), c, p, count);
  });
}

bool LinearGradientBrush::GetLinePresetBlend(std::vector<Argb>& colours, std::vector<float>& positions) {
  return ReadArrayPair(
      colours, positions, [&](INT* count) { return Gdip().GdipGetLinePresetBlendCount(As<Line>(), count); },
      [&](Argb* c, float* p, INT count) { return Gdip().GdipGetLinePresetBlend(As<Line>(), c, p, count); });
}

// focus is a position along the gradient from 0 to 1, and scale is the peak strength from 0 to 1,
// with GDI+ shaping the fall-off as a bell curve.
bool LinearGradientBrush::SetLineSigmaBlend(float focus, float scale) {
  return Check(Gdip().GdipSetLineSigmaBlend(As<Line>(), focus, scale));
}

// Same arguments as the sigma blend, but GDI+ makes a straight-line fall-off on each side of
// focus.
bool LinearGradientBrush::SetLineLinearBlend(float focus, float scale) {
  return Check(Gdip().GdipSetLineLinearBlend(As<Line>(), focus, scale));
}

WrapMode LinearGradientBrush::GetLineWrapMode() {
  return Read<WrapMode>([&](auto out) { return Gdip().GdipGetLineWrapMode(As<Line>(), out); });
}

bool LinearGradientBrush::SetLineWrapMode(WrapMode wrap) { return Check(Gdip().GdipSetLineWrapMode(As<Line>(), wrap)); }

// Same rule as GetTextureTransform: an empty target gets a matrix made before GDI+ copies into it.
bool LinearGradientBrush::GetLineTransform(Matrix& target) {
  if (target.IsEmpty() && !target.CreateMatrix()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetLineTransform(As<Line>(), MatrixOf(target)));
}

// GDI+ keeps its own copy, so matrix may change afterwards without affecting the brush.
bool LinearGradientBrush::SetLineTransform(const Matrix& matrix) {
  return Check(Gdip().GdipSetLineTransform(As<Line>(), MatrixOf(matrix)));
}

bool LinearGradientBrush::ResetLineTransform() { return Check(Gdip().GdipResetLineTransform(As<Line>())); }

bool LinearGradientBrush::MultiplyLineTransform(const Matrix& matrix, MatrixOrder order) {
  return Check(Gdip().GdipMultiplyLineTransform(As<Line>(), MatrixOf(matrix), order));
}

bool LinearGradientBrush::TranslateLineTransform(float dx, float dy, MatrixOrder order) {
  return Check(Gdip().GdipTranslateLineTransform(As<Line>(), dx, dy, order));
}

bool LinearGradientBrush::ScaleLineTransform(float sx, float sy, MatrixOrder order) {
  return Check(Gdip().GdipScaleLineTransform(As<Line>(), sx, sy, order));
}

bool LinearGradientBrush::ScaleLineTransformAt(float sx, float sy, PointF centre, MatrixOrder order) {
  // Same two-step composition as the texture form, acting on the line brush's transform.
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateLineTransform(As<Line>(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipScaleLineTransform(As<Line>(), sx, sy, o); }));
}

bool LinearGradientBrush::RotateLineTransform(float angle, MatrixOrder order) {
  return Check(Gdip().GdipRotateLineTransform(As<Line>(), angle, order));
}

bool LinearGradientBrush::RotateLineTransformAt(float angle, PointF centre, MatrixOrder order) {
  // Rotation about centre, built the same way as ScaleLineTransformAt.
  return Check(TransformAbout(
      centre, order, [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslateLineTransform(As<Line>(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipRotateLineTransform(As<Line>(), angle, o); }));
}

// ---- PathGradientBrush ----

bool PathGradientBrush::CreatePathGradient(const std::vector<PointF>& points, WrapMode wrap) {
  // An empty list is refused before GDI+ is called; RejectArgument supplies the failing result.
  if (points.empty()) return RejectArgument();
  // CopyRecords turns the points into GDI+'s own point records. copy is captured by reference and
  // lives until Create returns, so its data stays valid for the whole native call.
  std::vector<gp::PointF> copy = CopyRecords<gp::PointF>(points);
  return Create<PathGradient>([&](auto out) {
    return Gdip().GdipCreatePathGradient(copy.data(), static_cast<INT>(copy.size()), wrap, out);
  });
}

bool PathGradientBrush::CreatePathGradientI(const std::vector<Point>& points, WrapMode wrap) {
  // Same empty-list refusal as CreatePathGradient.
  if (points.empty()) return RejectArgument();
  std::vector<gp::Point> copy = CopyRecords<gp::Point>(points);
  return Create<PathGradient>([&](auto out) {
    return Gdip().GdipCreatePathGradientI(copy.data(), static_cast<INT>(copy.size()), wrap, out);
  });
}

bool PathGradientBrush::CreatePathGradientFromPath(const GraphicsPath& path) {
  // The boundary comes from an existing path through PathOf; there is no empty check here, unlike
  // the point-list constructors.
  return Create<PathGradient>([&](auto out) { return Gdip().GdipCreatePathGradientFromPath(PathOf(path), out); });
}

Argb PathGradientBrush::GetPathGradientCenterColor() {
  return Read<Argb>([&](auto out) { return Gdip().GdipGetPathGradientCenterColor(As<PathGradient>(), out); });
}

bool PathGradientBrush::SetPathGradientCenterColor(Argb colour) {
  return Check(Gdip().GdipSetPathGradientCenterColor(As<PathGradient>(), colour));
}

// Number of points on the gradient's boundary, as GDI+ reports it.
int PathGradientBrush::GetPathGradientPointCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetPathGradientPointCount(As<PathGradient>(), out); });
}

// Number of surround colours GDI+ holds for the boundary.
int PathGradientBrush::GetPathGradientSurroundColorCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetPathGradientSurroundColorCount(As<PathGradient>(), out); });
}

bool PathGradientBrush::GetPathGradientSurroundColorsWithCount(std::vector<Argb>& colours, int count) {
  // count must lie between 1 and colours.size(). With four slots, a count of 3 fills the first
  // three, while a count of 0 or 5 is refused before GDI+ is called.
  if (count < 1 || static_cast<std::size_t>(count) > colours.size()) return RejectArgument();
  // GDI+ takes the count through a pointer, so it needs an addressable INT.
  INT asked = count;
  return Check(Gdip().GdipGetPathGradientSurroundColorsWithCount(As<PathGradient>(), colours.data(), &asked));
}

bool PathGradientBrush::SetPathGradientSurroundColorsWithCount(const std::vector<Argb>& colours,
                                                               std::optional<int> count) {
  // A missing count means all colours. Three colours with no count give 3, and a count of 2 uses
  // the first two. An empty vector with no count gives 0 and is refused by the next check.
  INT given = count.value_or(static_cast<int>(colours.size()));
  if (given < 1 || static_cast<std::size_t>(given) > colours.size()) return RejectArgument();
  return Check(Gdip().GdipSetPathGradientSurroundColorsWithCount(As<PathGradient>(), colours.data(), &given));
}

bool PathGradientBrush::GetPathGradientPath(GraphicsPath& target) {
  // An empty target gets a path made first, because GDI+ copies the boundary into an existing
  // native path. If that fails, the path's own last status is reported.
  if (target.IsEmpty() && !target.CreatePath()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetPathGradientPath(As<PathGradient>(), PathOf(target)));
}

// Forwards unchanged, including the step that makes target when it is empty.
bool PathGradientBrush::GetPathGradientPathInto(GraphicsPath& target) { return GetPathGradientPath(target); }

PointF PathGradientBrush::GetPathGradientCenterPoint() {
  return FromGdi(
      Read<gp::PointF>([&](auto out) { return Gdip().GdipGetPathGradientCenterPoint(As<PathGradient>(), out); }));
}

Point PathGradientBrush::GetPathGradientCenterPointI() {
  return FromGdi(
      Read<gp::Point>([&](auto out) { return Gdip().GdipGetPathGradientCenterPointI(As<PathGradient>(), out); }));
}

bool PathGradientBrush::SetPathGradientCenterPoint(PointF centre) {
  // GDI+ takes the centre by pointer, so it is converted into a local first.
  gp::PointF point = ToGdi(centre);
  return Check(Gdip().GdipSetPathGradientCenterPoint(As<PathGradient>(), &point));
}

// Forwards to SetPathGradientCenterPoint with the same centre.
bool PathGradientBrush::SetPathGradientCenterPointAgain(PointF centre) { return SetPathGradientCenterPoint(centre); }

RectF PathGradientBrush::GetPathGradientRect() {
  return FromGdi(Read<gp::RectF>([&](auto out) { return Gdip().GdipGetPathGradientRect(As<PathGradient>(), out); }));
}

Rect PathGradientBrush::GetPathGradientRectI() {
  return FromGdi(Read<gp::Rect>([&](auto out) { return Gdip().GdipGetPathGradientRectI(As<PathGradient>(), out); }));
}

bool PathGradientBrush::SetPathGradientGammaCorrection(bool use_gamma) {
  return Check(Gdip().GdipSetPathGradientGammaCorrection(As<PathGradient>(), use_gamma));
}

bool PathGradientBrush::GetPathGradientGammaCorrection() {
  // GDI+ reports a BOOL, which ReadFlag turns into bool.
  return ReadFlag([&](BOOL* out) { return Gdip().GdipGetPathGradientGammaCorrection(As<PathGradient>(), out); });
}

bool PathGradientBrush::SetPathGradientBlend(const std::vector<float>& factors, const std::vector<float>& positions) {
  // Same pairing as SetLineBlend, with factors running from the boundary colour toward the centre
  // colour.
  return WithArrayPair(factors, positions, [&](const float* f, const float* p, INT count) {
    return Gdip().GdipSetPathGradientBlend(As<PathGradient>(), f, p, count);
  });
}

bool PathGradientBrush::GetPathGradientBlend(std::vector<float>& factors, std::vector<float>& positions) {
  // Uses the blend-count query and then fills both outputs, as GetLineBlend does.
  return ReadArrayPair(
      factors, positions, [&](INT* count) { return Gdip().GdipGetPathGradientBlendCount(As<PathGradient>(), count); },
      [&](float* f, float* p, INT count) { return Gdip().GdipGetPathGradientBlend(As<PathGradient>(), f, p, count); });
}

int PathGradientBrush::GetPathGradientBlendCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetPathGradientBlendCount(As<PathGradient>(), out); });
}

int PathGradientBrush::GetPathGradientPresetBlendCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetPathGradientPresetBlendCount(As<PathGradient>(), out); });
}

bool PathGradientBrush::GetPathGradientFocusScales(float& x_scale, float& y_scale) {
  // Locals keep both outputs untouched when the call fails.
  float x = 0, y = 0;
  if (!Check(Gdip().GdipGetPathGradientFocusScales(As<PathGradient>(), &x, &y))) return false;
  x_scale = x;
  y_scale = y;
  return true;
}

// The centre colour fills a copy of the boundary scaled by these fractions about the centre point.
// For example, 0.5, 0.5 gives a solid centre region of half size.
bool PathGradientBrush::SetPathGradientFocusScales(float x_scale, float y_scale) {
  return Check(Gdip().GdipSetPathGradientFocusScales(As<PathGradient>(), x_scale, y_scale));
}

bool PathGradientBrush::SetPathGradientPresetBlend(const std::vector<Argb>& colours,
                                                   const std::vector<float>& positions) {
  // Colours at positions, as in SetLinePresetBlend, here from the boundary inward.
  return WithArrayPair(colours, positions, [&](const Argb* c, const float* p, INT count) {
    return Gdip().GdipSetPathGradientPresetBlend(As<PathGradient>(), c, p, count);
  });
}

bool PathGradientBrush::GetPathGradientPresetBlend(std::vector<Argb>& colours, std::vector<float>& positions) {
  // The count comes from the preset-blend query, not the factor-blend one.
  return ReadArrayPair(
      colours, positions,
      [&](INT* count) { return Gdip().GdipGetPathGradientPresetBlendCount(As<PathGradient>(), count); },
      [&](Argb* c, float* p, INT count) {
        return Gdip().GdipGetPathGradientPresetBlend(As<PathGradient>(), c, p, count);
      });
}

// focus and scale run from 0 to 1, as for the line brush, with a bell-shaped fall-off.
bool PathGradientBrush::SetPathGradientSigmaBlend(float focus, float scale) {
  return Check(Gdip().GdipSetPathGradientSigmaBlend(As<PathGradient>(), focus, scale));
}

// Straight-line fall-off, with the same arguments as the sigma form.
bool PathGradientBrush::SetPathGradientLinearBlend(float focus, float scale) {
  return Check(Gdip().GdipSetPathGradientLinearBlend(As<PathGradient>(), focus, scale));
}

WrapMode PathGradientBrush::GetPathGradientWrapMode() {
  return Read<WrapMode>([&](auto out) { return Gdip().GdipGetPathGradientWrapMode(As<PathGradient>(), out); });
}

bool PathGradientBrush::SetPathGradientWrapMode(WrapMode wrap) {
  return Check(Gdip().GdipSetPathGradientWrapMode(As<PathGradient>(), wrap));
}

// An empty target gets a matrix made before GDI+ copies into it.
bool PathGradientBrush::GetPathGradientTransform(Matrix& target) {
  if (target.IsEmpty() && !target.CreateMatrix()) return Check(target.GetLastStatus());
  return Check(Gdip().GdipGetPathGradientTransform(As<PathGradient>(), MatrixOf(target)));
}

// GDI+ keeps its own copy of matrix's values.
bool PathGradientBrush::SetPathGradientTransform(const Matrix& matrix) {
  return Check(Gdip().GdipSetPathGradientTransform(As<PathGradient>(), MatrixOf(matrix)));
}

bool PathGradientBrush::ResetPathGradientTransform() {
  return Check(Gdip().GdipResetPathGradientTransform(As<PathGradient>()));
}

bool PathGradientBrush::MultiplyPathGradientTransform(const Matrix& matrix, MatrixOrder order) {
  return Check(Gdip().GdipMultiplyPathGradientTransform(As<PathGradient>(), MatrixOf(matrix), order));
}

bool PathGradientBrush::TranslatePathGradientTransform(float dx, float dy, MatrixOrder order) {
  return Check(Gdip().GdipTranslatePathGradientTransform(As<PathGradient>(), dx, dy, order));
}

bool PathGradientBrush::ScalePathGradientTransform(float sx, float sy, MatrixOrder order) {
  return Check(Gdip().GdipScalePathGradientTransform(As<PathGradient>(), sx, sy, order));
}

bool PathGradientBrush::ScalePathGradientTransformAt(float sx, float sy, PointF centre, MatrixOrder order) {
  // Same two-step composition as the texture and line forms, acting on the path-gradient
  // transform.
  return Check(TransformAbout(
      centre, order,
      [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslatePathGradientTransform(As<PathGradient>(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipScalePathGradientTransform(As<PathGradient>(), sx, sy, o); }));
}

bool PathGradientBrush::RotatePathGradientTransform(float angle, MatrixOrder order) {
  return Check(Gdip().GdipRotatePathGradientTransform(As<PathGradient>(), angle, order));
}

bool PathGradientBrush::RotatePathGradientTransformAt(float angle, PointF centre, MatrixOrder order) {
  // Rotation about centre, built the same way as ScalePathGradientTransformAt.
  return Check(TransformAbout(
      centre, order,
      [&](float dx, float dy, MatrixOrder o) { return Gdip().GdipTranslatePathGradientTransform(As<PathGradient>(), dx, dy, o); },
      [&](MatrixOrder o) { return Gdip().GdipRotatePathGradientTransform(As<PathGradient>(), angle, o); }));
}
