#include "draw/state_image.h"

#include <algorithm>
#include <array>

#include "draw/brush.h"
#include "draw/graphics.h"
#include "draw/image.h"
#include "draw/picture_set.h"

namespace {

constexpr float kMinPieceSide = 1e-7f;

// The two guide positions found on one line of the picture, searched from the middle
// outwards. `length` is the picture's extent along the line; `is_guide(at)` tests a pixel.
struct GuidePair {
  int first = 0;   // F (columns) or J (rows): the lower position
  int second = 0;  // E (columns) or I (rows): the higher position
};

template <class IsGuide>
GuidePair FindGuides(int length, IsGuide is_guide) {
  int middle = length / 2;
  int steps = std::max(middle, length - middle);
  GuidePair found;
  auto both_found = [&] { return found.first != 0 && found.second != 0; };
  // The search stops at the second guide found, even between the two candidates of a
  // step, so further magenta pixels never replace the guides nearest the middle.
  for (int n = 0; n < steps && !both_found(); ++n) {
    int lower = middle - n;
    if (lower > 0 && is_guide(lower)) (found.first == 0 ? found.first : found.second) = lower;
    if (both_found()) break;
    int upper = middle + n + 1;
    if (upper < length && is_guide(upper)) (found.second == 0 ? found.second : found.first) = upper;
  }
  if (found.first && found.second) {
    if (found.first > found.second) std::swap(found.first, found.second);
  } else if (found.first || found.second) {
    found.first = found.second = std::max(found.first, found.second);
  } else {
    found.first = found.second = length;
  }
  return found;
}

RectF Piece(int x, int y, int width, int height) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

// The nine pieces of a W x H picture with column guides f <= e and row guides j <= i
// (a pair equal to the picture's extent means no guides on that axis).
std::array<RectF, 9> CutPieces(int W, int H, GuidePair columns, GuidePair rows) {
  int F = columns.first, E = columns.second, J = rows.first, I = rows.second;
  bool has_columns = F < W && E < W;
  bool has_rows = J < H && I < H;
  int w0 = has_columns ? F - 1 : W;
  int h0 = has_rows ? J - 1 : H;
  std::array<RectF, 9> pieces{};
  pieces[StateSlice::kTopLeft] = Piece(0, 0, w0, h0);
  if (has_rows) pieces[StateSlice::kBottomLeft] = Piece(0, I + 1, w0, H - I - 1);
  if (has_columns) pieces[StateSlice::kTopRight] = Piece(E + 1, 0, W - E - 1, h0);
  if (has_rows && has_columns) pieces[StateSlice::kBottomRight] = Piece(E + 1, I + 1, W - E - 1, H - I - 1);
  // Without column guides the band between two row guides spans the whole width, so
  // such a picture still stretches vertically instead of leaving the band undrawn.
  if (I != J) pieces[StateSlice::kLeftEdge] = Piece(0, J + 1, w0, I - J - 1);
  if (E != F) pieces[StateSlice::kTopEdge] = Piece(F + 1, 0, E - F - 1, h0);
  if (I != J && has_columns) pieces[StateSlice::kRightEdge] = Piece(E + 1, J + 1, W - E - 1, I - J - 1);
  if (E != F && has_rows) pieces[StateSlice::kBottomEdge] = Piece(F + 1, I + 1, E - F - 1, H - I - 1);
  if (E != F && I != J) pieces[StateSlice::kCentre] = Piece(F + 1, J + 1, E - F - 1, I - J - 1);
  return pieces;
}

// Width and height of a piece, 0 x 0 when it does not exist.
SizeF SizeOf(const RectF& piece) {
  return StateSlice::Exists(piece) ? SizeF{piece.width, piece.height} : SizeF{};
}

bool HasArea(const RectF& area) { return area.width > 0 && area.height > 0; }

// Where each piece of a nine-slice goes in `bounds` (units): the corners at their own size,
// the rest as tiled areas. Piece sizes are the picture's pixels divided by its scale.
std::array<RectF, 9> SliceAreas(const StateSlice& slice, const RectF& bounds, float picture_scale) {
  using P = StateSlice::Piece;
  auto size = [&](P piece) {
    SizeF pixels = SizeOf(slice.pieces[piece]);
    return SizeF{pixels.width / picture_scale, pixels.height / picture_scale};
  };
  const float L = bounds.x, T = bounds.y, Wd = bounds.width, Hd = bounds.height;
  SizeF s1 = size(P::kTopLeft), s2 = size(P::kBottomLeft), s3 = size(P::kTopRight), s4 = size(P::kBottomRight);
  return {{
      {L, T, s1.width, s1.height},
      {L, T + Hd - s2.height, s2.width, s2.height},
      {L + Wd - s3.width, T, s3.width, s3.height},
      {L + Wd - s4.width, T + Hd - s4.height, s4.width, s4.height},
      {L, T + s1.height, size(P::kLeftEdge).width, Hd - s1.height - s2.height},
      {L + s1.width, T, Wd - s1.width - s3.width, size(P::kTopEdge).height},
      {L + Wd - size(P::kRightEdge).width, T + s3.height, size(P::kRightEdge).width, Hd - s3.height - s4.height},
      {L + s1.width, T + Hd - size(P::kBottomEdge).height, Wd - s2.width - s4.width, size(P::kBottomEdge).height},
      {L + s1.width, T + s1.height, Wd - s1.width - s3.width, Hd - s1.height - s2.height},
  }};
}

void DrawTiled(Graphics& graphics, Bitmap& piece, const RectF& area, float picture_scale = 1.0f) {
  TextureBrush brush;
  if (!brush.CreateTexture(piece, Gdiplus::WrapModeTile)) return;
  // Tiles start at the area's own corner, not at the surface origin.
  brush.TranslateTextureTransform(area.x, area.y, kPrepend);
  // A picture drawn for a larger display tiles at its own pixels on that display.
  if (picture_scale != 1.0f) brush.ScaleTextureTransform(1.0f / picture_scale, 1.0f / picture_scale, kPrepend);
  graphics.FillRectangleRect(brush, area);
}

}  // namespace

bool StateSlice::Exists(const RectF& piece) { return piece.width > kMinPieceSide && piece.height > kMinPieceSide; }

bool StateImage::Load(const ByteSet& normal, const std::optional<ByteSet>& hover,
                      const std::optional<ByteSet>& pressed, const std::optional<ByteSet>& disabled,
                      std::optional<int> corner_size, std::optional<int> border_width) {
  Clear();
  if (normal.empty()) return false;
  corner_size_ = corner_size.value_or(kDefaultCornerSize);
  border_width_ = border_width.value_or(kDefaultBorderWidth);
  sizes_[kNormal] = SliceImage(normal, slices_[kNormal]);
  if (sizes_[kNormal].width == 0 || sizes_[kNormal].height == 0) return false;
  const std::optional<ByteSet>* others[] = {&hover, &pressed, &disabled};
  for (int state = kHover; state <= kDisabled; ++state) {
    const std::optional<ByteSet>& picture = *others[state - kHover];
    if (picture) {
      sizes_[state] = SliceImage(*picture, slices_[state]);
    } else {
      slices_[state] = slices_[kNormal];
      sizes_[state] = sizes_[kNormal];
    }
  }
  loaded_ = true;
  return true;
}

void StateImage::SetBounds(int left, int top, int width, int height) { bounds_ = {left, top, width, height}; }

SizeI StateImage::SliceImage(const ByteSet& picture, StateSlice& slice) {
  slice.pieces = {};
  slice.picture = picture;
  slice.whole = false;
  Bitmap bitmap;
  bitmap.CreateBitmapFromStream(picture);
  int W = bitmap.GetImageWidth(), H = bitmap.GetImageHeight();
  if (W > kMaxPictureSide || H > kMaxPictureSide) {
    slice.picture.clear();
    W = H = 0;
  }
  GuidePair columns = FindGuides(W, [&](int x) { return bitmap.BitmapGetPixel(x, 1) == kGuideColour; });
  GuidePair rows = FindGuides(H, [&](int y) { return bitmap.BitmapGetPixel(1, y) == kGuideColour; });
  if (columns.first == W && rows.first == H) {
    slice.whole = true;
  } else {
    slice.pieces = CutPieces(W, H, columns, rows);
  }
  return {W, H};
}

SizeI StateImage::Units(SizeI pixels) const {
  if (picture_scale_ == 1.0f) return pixels;
  return {UnitsOf(pixels.width, picture_scale_), UnitsOf(pixels.height, picture_scale_)};
}

bool StateImage::DrawSlice(Graphics& graphics, const StateSlice& slice) const {
  if (picture_scale_ != 1.0f) return DrawScaledSlice(graphics, slice);
  Bitmap picture;
  if (slice.picture.empty() || !picture.CreateBitmapFromStream(slice.picture)) return false;
  float L = static_cast<float>(bounds_.x), T = static_cast<float>(bounds_.y);
  float Wd = static_cast<float>(bounds_.width), Hd = static_cast<float>(bounds_.height);
  if (slice.whole) {
    return graphics.DrawImageRect(picture, L, T, static_cast<float>(picture.GetImageWidth()),
                                  static_cast<float>(picture.GetImageHeight()));
  }
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
  using P = StateSlice::Piece;
  std::array<RectF, 9> areas = SliceAreas(slice, RectF{L, T, Wd, Hd}, 1.0f);
  bool drawn = true;
  for (int k = 0; k < 9; ++k) {
    const RectF& source = slice.pieces[k];
    if (!StateSlice::Exists(source) || !HasArea(areas[k])) continue;
    Bitmap piece;
    if (!picture.CloneBitmapArea(source, kPixelFormat32bppArgb, piece)) {
      drawn = false;
      continue;
    }
    if (k <= P::kBottomRight) {
      drawn &= graphics.DrawImageRect(piece, areas[k].x, areas[k].y, areas[k].width, areas[k].height);
    } else {
      DrawTiled(graphics, piece, areas[k]);
    }
  }
  return drawn;
}

bool StateImage::DrawScaledSlice(Graphics& graphics, const StateSlice& slice) const {
  Bitmap picture;
  if (slice.picture.empty() || !picture.CreateBitmapFromStream(slice.picture)) return false;
  const float s = picture_scale_;
  float L = static_cast<float>(bounds_.x), T = static_cast<float>(bounds_.y);
  float Wd = static_cast<float>(bounds_.width), Hd = static_cast<float>(bounds_.height);
  float pw = static_cast<float>(picture.GetImageWidth()), ph = static_cast<float>(picture.GetImageHeight());
  if (slice.whole)
    return DrawPictureRect(graphics, picture, RectF{L, T, static_cast<float>(UnitsOf(picture.GetImageWidth(), s)),
                                                    static_cast<float>(UnitsOf(picture.GetImageHeight(), s))},
                           RectF{0, 0, pw, ph}, s);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
  using P = StateSlice::Piece;
  std::array<RectF, 9> areas = SliceAreas(slice, RectF{L, T, Wd, Hd}, s);
  bool drawn = true;
  for (int k = 0; k < 9; ++k) {
    const RectF& source = slice.pieces[k];
    if (!StateSlice::Exists(source) || !HasArea(areas[k])) continue;
    if (k <= P::kBottomRight) {
      drawn &= DrawPictureRect(graphics, picture, areas[k], source, s);
      continue;
    }
    Bitmap piece;
    if (!picture.CloneBitmapArea(source, kPixelFormat32bppArgb, piece)) {
      drawn = false;
      continue;
    }
    DrawTiled(graphics, piece, areas[k], s);
  }
  return drawn;
}

void StateImage::Clear() {
  loaded_ = false;
  corner_size_ = 0;
  border_width_ = 0;
  slices_ = {};
  bounds_ = {};
  sizes_ = {};
  picture_scale_ = 1.0f;
}
