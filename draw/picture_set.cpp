/*
 * Keeps a picture's variants sorted by scale and chooses the one to draw for a display scale. It
 * then draws that variant through GDI+. The filter is chosen by comparing the variant's scale with
 * the device scale read from the graphics' world transform. LoadPictureFor picks and decodes a
 * variant, and DrawWholePicture and DrawPictureRect draw it, saving and restoring the
 * interpolation mode around the draw.
 */
#include "draw/picture_set.h"

#include <algorithm>
#include <cmath>

#include "draw/graphics.h"
#include "draw/image.h"
#include "draw/path.h"
#include "draw/png_pixels.h"

namespace {

// Scales closer than this are the same scale (they come from DPI / 96 as floats).
constexpr float kSameScale = 1e-3f;

// Scales within 0.001 count as equal, so a 1.49999 computed from DPI still matches a 1.5 variant.
bool SameScale(float a, float b) { return std::fabs(a - b) < kSameScale; }

}  // namespace

PictureSet::PictureSet(std::initializer_list<PictureVariant> variants) {
  for (const PictureVariant& variant : variants) Add(variant);
}

void PictureSet::Add(const PictureVariant& variant) {
  // Drops null or empty bytes, and scales below 1 or NaN; the negated comparison is true for NaN.
  if (!variant.bytes.data || variant.bytes.size == 0 || !(variant.scale >= 1.0f)) return;
  // lower_bound keeps variants_ in rising scale order. Adding 1.5 to {1, 2} puts it between them,
  // and a scale already present goes in front of the existing one.
  auto at = std::lower_bound(variants_.begin(), variants_.end(), variant.scale,
                             [](const PictureVariant& each, float scale) { return each.scale < scale; });
  variants_.insert(at, variant);
}

const PictureVariant* PictureSet::Pick(float scale) const {
  for (const PictureVariant& variant : variants_) {
    // Takes the first variant at or above the scale, or just under it within kSameScale. For {1,
    // 1.5, 2}, a scale of 1.25 gives 1.5, and 1.5005 also gives 1.5.
    if (variant.scale >= scale || SameScale(variant.scale, scale)) return &variant;
  }
  // A scale above every variant gets the largest one; for example, 3 gives 2.
  return variants_.empty() ? nullptr : &variants_.back();
}

int UnitsOf(int pixels, float picture_scale) {
  // A zero, negative or NaN scale leaves the pixel count as it is.
  if (!(picture_scale > 0.0f)) return pixels;
  // Rounds to the nearest unit: 48 pixels at 1.5 give 32, and 45 give 30.
  return static_cast<int>(std::lround(pixels / picture_scale));
}

bool DrawPictureRect(Graphics& graphics, Image& picture, const RectF& destination, const RectF& source,
                     float picture_scale) {
  float device_scale = DeviceScaleOf(graphics);
  // Saved so the caller's mode comes back after the draw, whether or not the draw succeeded.
  Gdiplus::InterpolationMode before = graphics.GetInterpolationMode();
  // Pixel for pixel when drawn for this scale (no filter may blur it); else the larger
  // picture is reduced with the best filter GDI+ has.
  graphics.SetInterpolationMode(SameScale(picture_scale, device_scale) ? Gdiplus::InterpolationModeNearestNeighbor
                                                                       : Gdiplus::InterpolationModeHighQualityBicubic);
  bool drawn = graphics.DrawImageRectRect(picture, destination, source);
  graphics.SetInterpolationMode(before);
  return drawn;
}

float LoadPictureFor(const PictureSet& set, float scale, Bitmap& bitmap) {
  const PictureVariant* variant = set.Pick(scale);
  // Returns 0 when nothing was loaded. Otherwise it returns the chosen variant's scale, so the
  // draw can compare it with the device scale.
  if (!variant || !LoadPicture(variant->Copy(), bitmap)) return 0.0f;
  return variant->scale;
}

bool DrawWholePicture(Graphics& graphics, Image& image, int x, int y, int width, int height, float picture_scale) {
  // Exactly 1.0 takes the integer overload unchanged. Other scales map the whole image, in its own
  // pixel size, onto the unit rectangle.
  if (picture_scale == 1.0f) return graphics.DrawImageRectI(image, x, y, width, height);
  RectF source{0, 0, static_cast<float>(image.GetImageWidth()), static_cast<float>(image.GetImageHeight())};
  return DrawPictureRect(graphics, image,
                         RectF{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                               static_cast<float>(height)},
                         source, picture_scale);
}

float DeviceScaleOf(Graphics& graphics) {
  Matrix transform;
  std::vector<float> elements;
  // A failure to read the transform, or an empty element list, counts as scale 1.
  if (!graphics.GetTransform(transform) || !transform.GetMatrixElements(elements) || elements.empty()) return 1.0f;
  // elements[0] is the matrix's first element. fabs keeps a mirrored transform's scale positive,
  // and zero falls back to 1.
  float scale = std::fabs(elements[0]);
  return scale > 0.0f ? scale : 1.0f;
}
