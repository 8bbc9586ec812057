/*
 * Declares the brush wrappers: a move-only Brush base that owns one native GDI+ brush and deletes
 * it when destroyed, and four subclasses that add no state of their own. Each subclass has only
 * constructors and accessors for its own native kind. A subclass object is filled by one of its
 * Create methods, after which its setters and getters act on that handle. Defaults here give
 * tiling for textures, clamping for path gradients and prepending for transform changes.
 */
#pragma once
// Fill objects: the Brush base and its four kinds. Colours are ARGB, already converted by
// the caller with ColorToArgb.
#include <optional>
#include <vector>

#include "draw/drawing_object.h"

// Only references and pointers to these types appear below, so forward declarations are enough.
class GraphicsPath;
class Image;
class ImageAttributes;
class Matrix;

// Declaring the move operations deletes the implicit copy operations, so a Brush can only be
// moved, and a second native brush has to come from Clone.
class Brush : public DrawingObject {
 public:
  Brush() = default;
  // Because this runs in ~Brush, any virtual call that Delete makes resolves no lower than Brush.
  ~Brush() override { Delete(); }
  Brush(Brush&&) = default;
  Brush& operator=(Brush&&) = default;

  // A copy of the native brush in `target`.
  bool Clone(Brush& target);
  // The native kind, useful after Clone into a plain Brush.
  Gdiplus::BrushType GetType();

 protected:
  // No subclass overrides this, so every kind is released through the single GDI+ delete that
  // accepts any brush.
  Status DestroyNative(void* handle) override;
};

// One uniform colour, readable and changeable after creation.
class SolidBrush : public Brush {
 public:
  bool CreateSolidFill(Argb colour);
  bool SetSolidFillColor(Argb colour);
  Argb GetSolidFillColor();
};

// Repeats all or part of an image. The transform and wrap mode control how the image is placed and
// repeated.
class TextureBrush : public Brush {
 public:
  bool CreateTexture(const Image& image, WrapMode wrap = Gdiplus::WrapModeTile);
  // A part of the image; GDI+ takes the wrap mode before the rectangle.
  bool CreateTexture2(const Image& image, float x, float y, float width, float height,
                      WrapMode wrap = Gdiplus::WrapModeTile);
  // Integer rectangle form.
  bool CreateTexture2I(const Image& image, int x, int y, int width, int height, WrapMode wrap = Gdiplus::WrapModeTile);
  // The image-attribute constructors take no wrap mode argument.
  bool CreateTextureIA(const Image& image, float x, float y, float width, float height,
                       const ImageAttributes* attributes = nullptr);
  bool CreateTextureIAI(const Image& image, int x, int y, int width, int height,
                        const ImageAttributes* attributes = nullptr);
  // Makes target's matrix first when it is empty.
  bool GetTextureTransform(Matrix& target);
  bool SetTextureTransform(const Matrix& matrix);
  bool ResetTextureTransform();
  // Every transform edit on the brush classes defaults to kPrepend.
  bool MultiplyTextureTransform(const Matrix& matrix, MatrixOrder order = kPrepend);
  bool TranslateTextureTransform(float dx, float dy, MatrixOrder order = kPrepend);
  bool ScaleTextureTransform(float sx, float sy, MatrixOrder order = kPrepend);
  // The At forms scale or rotate about centre instead of the origin.
  bool ScaleTextureTransformAt(float sx, float sy, PointF centre, MatrixOrder order = kPrepend);
  bool RotateTextureTransform(float angle, MatrixOrder order = kPrepend);
  bool RotateTextureTransformAt(float angle, PointF centre, MatrixOrder order = kPrepend);
  WrapMode GetTextureWrapMode();
  bool SetTextureWrapMode(WrapMode wrap);
  // The texture's image, as a new image in `target`.
  bool GetTextureImage(Image& target);
};

// Blends between two colours along a line. Creation always uses tiling, and the wrap mode can be
// changed later with SetLineWrapMode.
class LinearGradientBrush : public Brush {
 public:
  bool CreateLineBrush(PointF start, PointF end, Argb start_colour, Argb end_colour);
  bool CreateLineBrushI(Point start, Point end, Argb start_colour, Argb end_colour);
  bool CreateLineBrushFromRect(const RectF& rect, Argb start_colour, Argb end_colour,
                               Gdiplus::LinearGradientMode mode);
  bool CreateLineBrushFromRectI(const Rect& rect, Argb start_colour, Argb end_colour,
                                Gdiplus::LinearGradientMode mode);
  bool CreateLineBrushFromRectWithAngle(const RectF& rect, Argb start_colour, Argb end_colour, float angle,
                                        bool scalable);
  bool CreateLineBrushFromRectWithAngleI(const Rect& rect, Argb start_colour, Argb end_colour, float angle,
                                         bool scalable);
  // Writes both outputs only when the call succeeds.
  bool GetLineColors(Argb& start_colour, Argb& end_colour);
  bool SetLineColors(Argb start_colour, Argb end_colour);
  RectF GetLineRect();
  Rect GetLineRectI();
  bool SetLineGammaCorrection(bool use_gamma);
  bool GetLineGammaCorrection();
  // One position per factor.
  bool SetLineBlend(const std::vector<float>& factors, const std::vector<float>& positions);
  // Both outputs receive the brush's blend, sized by its blend count.
  bool GetLineBlend(std::vector<float>& factors, std::vector<float>& positions);
  int GetLineBlendCount();
  bool SetLinePresetBlend(const std::vector<Argb>& colours, const std::vector<float>& positions);
  bool GetLinePresetBlend(std::vector<Argb>& colours, std::vector<float>& positions);
  bool SetLineSigmaBlend(float focus, float scale);
  bool SetLineLinearBlend(float focus, float scale);
  WrapMode GetLineWrapMode();
  bool SetLineWrapMode(WrapMode wrap);
  bool GetLineTransform(Matrix& target);
  bool SetLineTransform(const Matrix& matrix);
  bool ResetLineTransform();
  bool MultiplyLineTransform(const Matrix& matrix, MatrixOrder order = kPrepend);
  bool TranslateLineTransform(float dx, float dy, MatrixOrder order = kPrepend);
  bool ScaleLineTransform(float sx, float sy, MatrixOrder order = kPrepend);
  bool ScaleLineTransformAt(float sx, float sy, PointF centre, MatrixOrder order = kPrepend);
  bool RotateLineTransform(float angle, MatrixOrder order = kPrepend);
  bool RotateLineTransformAt(float angle, PointF centre, MatrixOrder order = kPrepend);
};

// Blends from a centre colour out to colours along a boundary given by points or by a path.
class PathGradientBrush : public Brush {
 public:
  // Clamps by default, and an empty point list is refused.
  bool CreatePathGradient(const std::vector<PointF>& points, WrapMode wrap = Gdiplus::WrapModeClamp);
  bool CreatePathGradientI(const std::vector<Point>& points, WrapMode wrap = Gdiplus::WrapModeClamp);
  bool CreatePathGradientFromPath(const GraphicsPath& path);
  Argb GetPathGradientCenterColor();
  bool SetPathGradientCenterColor(Argb colour);
  int GetPathGradientPointCount();
  int GetPathGradientSurroundColorCount();
  // Reads `count` colours into the first elements of `colours` (count <= colours.size()).
  bool GetPathGradientSurroundColorsWithCount(std::vector<Argb>& colours, int count);
  // The first `count` colours (all of them when left out).
  bool SetPathGradientSurroundColorsWithCount(const std::vector<Argb>& colours, std::optional<int> count = std::nullopt);
  // Copies the boundary path into `target` (made first when it is empty).
  bool GetPathGradientPath(GraphicsPath& target);
  // Same behaviour as GetPathGradientPath.
  bool GetPathGradientPathInto(GraphicsPath& target);
  PointF GetPathGradientCenterPoint();
  Point GetPathGradientCenterPointI();
  bool SetPathGradientCenterPoint(PointF centre);
  // Same behaviour as SetPathGradientCenterPoint.
  bool SetPathGradientCenterPointAgain(PointF centre);
  RectF GetPathGradientRect();
  Rect GetPathGradientRectI();
  bool SetPathGradientGammaCorrection(bool use_gamma);
  bool GetPathGradientGammaCorrection();
  bool SetPathGradientBlend(const std::vector<float>& factors, const std::vector<float>& positions);
  bool GetPathGradientBlend(std::vector<float>& factors, std::vector<float>& positions);
  int GetPathGradientBlendCount();
  int GetPathGradientPresetBlendCount();
  // Writes both outputs only when the call succeeds.
  bool GetPathGradientFocusScales(float& x_scale, float& y_scale);
  bool SetPathGradientFocusScales(float x_scale, float y_scale);
  bool SetPathGradientPresetBlend(const std::vector<Argb>& colours, const std::vector<float>& positions);
  bool GetPathGradientPresetBlend(std::vector<Argb>& colours, std::vector<float>& positions);
  bool SetPathGradientSigmaBlend(float focus, float scale);
  bool SetPathGradientLinearBlend(float focus, float scale);
  WrapMode GetPathGradientWrapMode();
  bool SetPathGradientWrapMode(WrapMode wrap);
  bool GetPathGradientTransform(Matrix& target);
  bool SetPathGradientTransform(const Matrix& matrix);
  bool ResetPathGradientTransform();
  bool MultiplyPathGradientTransform(const Matrix& matrix, MatrixOrder order = kPrepend);
  bool TranslatePathGradientTransform(float dx, float dy, MatrixOrder order = kPrepend);
  bool ScalePathGradientTransform(float sx, float sy, MatrixOrder order = kPrepend);
  bool ScalePathGradientTransformAt(float sx, float sy, PointF centre, MatrixOrder order = kPrepend);
  bool RotatePathGradientTransform(float angle, MatrixOrder order = kPrepend);
  bool RotatePathGradientTransformAt(float angle, PointF centre, MatrixOrder order = kPrepend);
};
