#pragma once
// The skin of an element: up to four state pictures (normal, hover, pressed, disabled),
// each cut into nine pieces by magenta guide lines drawn into the picture, so that any
// state can be drawn into any size with its corners undistorted and its edges tiled.
//
// Guide format: magenta (0xFFFF00FF) pixels in row 1 mark the stretchable columns, in
// column 1 the stretchable rows. Row 0 and column 0 never hold guides. The pixels between
// two guides form the edges and the centre; the guides themselves are never drawn.
#include <array>
#include <optional>

#include "draw/drawing_object.h"

class Graphics;

// The colour of a guide pixel: magenta at full alpha, ColorToArgb(RGB(255, 0, 255)).
constexpr Argb kGuideColour = 0xFFFF00FF;

// One state picture, cut.
struct StateSlice {
  // Place of each piece in `pieces`.
  enum Piece {
    kTopLeft, kBottomLeft, kTopRight, kBottomRight, kLeftEdge, kTopEdge, kRightEdge, kBottomEdge, kCentre
  };
  std::array<RectF, 9> pieces{};  // a piece whose width or height is not above 1e-7 does not exist
  ByteSet picture;                // the PNG, decoded again at every draw
  bool whole = false;             // no guide lines: drawn whole at its own size

  static bool Exists(const RectF& piece);
};

class StateImage {
 public:
  static constexpr int kDefaultCornerSize = 10;
  static constexpr int kDefaultBorderWidth = 3;
  // Larger pictures are refused: skin pictures are small, and this keeps sizes in 16 bits.
  static constexpr int kMaxPictureSide = 32767;

  // Cuts the four pictures; a state left out draws like normal. False (and not loaded)
  // when the normal picture is empty or does not decode.
  bool Load(const ByteSet& normal, const std::optional<ByteSet>& hover = std::nullopt,
            const std::optional<ByteSet>& pressed = std::nullopt,
            const std::optional<ByteSet>& disabled = std::nullopt,
            std::optional<int> corner_size = std::nullopt, std::optional<int> border_width = std::nullopt);

  // Sizes in units: the pictures' pixels divided by the picture scale.
  SizeI GetNormalSize() const { return Units(sizes_[kNormal]); }
  SizeI GetHoverSize() const { return Units(sizes_[kHover]); }
  SizeI GetPressedSize() const { return Units(sizes_[kPressed]); }
  SizeI GetDisabledSize() const { return Units(sizes_[kDisabled]); }
  // The display scale the pictures were drawn for (1 for 96 DPI; set after Load). The
  // bounds are in 96-DPI units: corners are drawn at their size divided by this scale, so
  // on a graphics scaled to the display they keep the picture's own pixels, and the edges
  // and centre are tiled at the same scale.
  void SetPictureScale(float scale) { picture_scale_ = scale > 0.0f ? scale : 1.0f; }
  float GetPictureScale() const { return picture_scale_; }
  bool IsLoaded() const { return loaded_; }
  // Shape of the element's interior: inset by the border, corners of this size.
  int GetBorderWidth() const { return border_width_; }
  int GetCornerSize() const { return corner_size_; }

  // The destination rectangle, in the coordinates of the graphics drawn on.
  void SetBounds(int left, int top, int width, int height);
  Rect GetBounds() const { return bounds_; }

  // Draws `slice` into the bounds: corners at their own size, edges and centre tiled.
  // Areas without width or height are skipped; an empty or undecodable slice draws nothing.
  bool DrawSlice(Graphics& graphics, const StateSlice& slice) const;
  bool DrawNormal(Graphics& graphics) const { return DrawSlice(graphics, slices_[kNormal]); }
  bool DrawHover(Graphics& graphics) const { return DrawSlice(graphics, slices_[kHover]); }
  bool DrawPressed(Graphics& graphics) const { return DrawSlice(graphics, slices_[kPressed]); }
  bool DrawDisabled(Graphics& graphics) const { return DrawSlice(graphics, slices_[kDisabled]); }

  // Finds the guides of `picture` and fills `slice`; returns the picture's size (0 x 0 when
  // it does not decode or a side exceeds kMaxPictureSide).
  static SizeI SliceImage(const ByteSet& picture, StateSlice& slice);

  void Clear();

 private:
  enum State { kNormal, kHover, kPressed, kDisabled };

  SizeI Units(SizeI pixels) const;
  bool DrawScaledSlice(Graphics& graphics, const StateSlice& slice) const;

  bool loaded_ = false;
  int corner_size_ = kDefaultCornerSize;
  int border_width_ = kDefaultBorderWidth;
  std::array<StateSlice, 4> slices_{};
  Rect bounds_{};
  std::array<SizeI, 4> sizes_{};
  float picture_scale_ = 1.0f;
};
