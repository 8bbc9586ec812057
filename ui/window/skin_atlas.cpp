// Cutting skin strips into pieces, and the pieces into their own PNG pictures when asked.
#include "ui/window/skin_atlas.h"

#include <algorithm>

#include "draw/graphics.h"
#include "draw/image.h"
#include "draw/pen.h"
#include "draw/png_pixels.h"
#include "draw/state_image.h"

namespace {

// The 0-based row whose pixels are compared with the key colour. A strip of 2 rows or fewer has no
// such row and is never split.
constexpr int kSeparatorRow = 2;
// HasGuideLines does not look into pictures of this many bytes or more.
constexpr std::size_t kMaxGuidePictureBytes = 1024001;

// Guide lines one pixel either side of the middle make the middle row and column the
// stretchable part of a nine-slice picture.
void DrawGuides(std::vector<Argb>& pixels, int width, int height) {
  // The bitmap wraps the piece's own pixel vector, so the lines land directly in the piece. If any
  // GDI+ step fails, the piece silently keeps no guides. For a 10x10 piece, lines at 4 and 6 leave
  // row and column 5 between them.
  Bitmap piece;
  if (!piece.CreateBitmapFromScan0(width, height, width * static_cast<int>(sizeof(Argb)), kPixelFormat32bppArgb,
                                   pixels.data()))
    return;
  Graphics graphics;
  Pen pen;
  if (!graphics.CreateFromImage(piece) || !pen.CreatePen1(kGuideColour, 1.0f)) return;
  float w = static_cast<float>(width), h = static_cast<float>(height);
  graphics.DrawLine(pen, 0, h / 2 - 1, w, h / 2 - 1);
  graphics.DrawLine(pen, 0, h / 2 + 1, w, h / 2 + 1);
  graphics.DrawLine(pen, w / 2 - 1, 0, w / 2 - 1, h);
  graphics.DrawLine(pen, w / 2 + 1, 0, w / 2 + 1, h);
}  // the graphics ends before the bitmap over the pixels

}  // namespace

// Negative sizes become 0 and give a piece with no pixels. Rows are copied from offset (area.y +
// y) * strip_width + area.x without bounds checks, so the area must lie inside the strip.
SkinAtlas::Piece SkinAtlas::CutArea(const std::vector<Argb>& strip, int strip_width, const Rect& area,
                                    bool add_guides) {
  Piece piece;
  piece.width = std::max(area.width, 0);
  piece.height = std::max(area.height, 0);
  if (piece.width == 0 || piece.height == 0) return piece;
  piece.pixels.resize(static_cast<std::size_t>(piece.width) * piece.height);
  for (int y = 0; y < piece.height; ++y) {
    auto from = strip.begin() + static_cast<std::ptrdiff_t>(area.y + y) * strip_width + area.x;
    std::copy(from, from + piece.width, piece.pixels.begin() + static_cast<std::ptrdiff_t>(y) * piece.width);
  }
  if (add_guides) DrawGuides(piece.pixels, piece.width, piece.height);
  return piece;
}

int SkinAtlas::Load(const ByteSet& png, COLORREF key) {
  // Clear resets the key to the default, so the key must be set after it and before cutting. Bytes
  // that do not decode leave the atlas empty and return 0.
  Clear();
  key_ = key;
  CutByKey(png);
  return Count();
}

void SkinAtlas::CutByKey(const ByteSet& png) {
  // Pieces are appended to any already held, but the totals are replaced by this strip's size.
  std::optional<PicturePixels> read = ReadPicturePixels(png);
  if (!read) return;
  const std::vector<Argb>& strip = read->pixels;
  const int W = read->width, H = read->height;
  total_width_ = W;
  total_height_ = H;
  // Full alpha is part of the match, so a translucent pixel of the key colour does not separate
  // pieces.
  Argb key = ColorToArgb(key_, 255);
  // Piece numbers are the interface: every separator ends a piece in its place. Two
  // separators side by side (or one in the last column) leave an empty piece of width 0.
  auto append = [&](int left, int width) { pieces_.push_back(CutArea(strip, W, {left, 0, width, H}, false)); };
  int start = 0;
  // The loop starts at 1, so column 0 never separates. For W = 10 with key pixels at columns 3 and
  // 4, the pieces are 0..2 (width 3), an empty one at 4 (width 0), and 5..9 (width 5).
  for (int x = 1; x < W; ++x) {
    if (H > kSeparatorRow && strip[static_cast<std::size_t>(kSeparatorRow) * W + x] == key) {
      append(start, x - start);
      start = x + 1;
    }
  }
  append(start, W - start);
}

int SkinAtlas::Split(const ByteSet& png, int step, bool add_guides, bool by_columns) {
  // Unlike CutByKey, a split replaces every piece held before.
  pieces_.clear();
  // A failed split (no step, bytes that do not decode) leaves no pieces and no totals.
  total_width_ = total_height_ = 0;
  // A step of 0 or less skips decoding altogether.
  std::optional<PicturePixels> read = step > 0 ? ReadPicturePixels(png) : std::nullopt;
  if (!read) return 0;
  const std::vector<Argb>& strip = read->pixels;
  const int W = read->width, H = read->height;
  total_width_ = W;
  total_height_ = H;
  int extent = by_columns ? W : H;
  // Each step makes one piece, and the last takes what remains. A width of 25 with a step of 10
  // gives widths 10, 10 and 5.
  for (int at = 0; at < extent; at += step) {
    int size = std::min(step, extent - at);
    Rect area = by_columns ? Rect{at, 0, size, H} : Rect{0, at, W, size};
    pieces_.push_back(CutArea(strip, W, area, add_guides));
  }
  return Count();
}

int SkinAtlas::SplitColumns(const ByteSet& png, int piece_width, bool add_guides) {
  return Split(png, piece_width, add_guides, true);
}

int SkinAtlas::SplitRows(const ByteSet& png, int piece_height, bool add_guides) {
  return Split(png, piece_height, add_guides, false);
}

// An added piece keeps its PNG bytes and no pixels. It adds to the total width but leaves the
// total height unchanged.
int SkinAtlas::AddPiece(const ByteSet& png) {
  Bitmap picture;
  if (png.empty() || !picture.CreateBitmapFromStream(png)) return 0;
  Piece piece{{}, png, picture.GetImageWidth(), picture.GetImageHeight()};
  if (piece.width <= 0 || piece.height <= 0) return 0;
  total_width_ += piece.width;
  pieces_.push_back(std::move(piece));
  return Count();
}

bool SkinAtlas::RemovePiece(int number) {
  const Piece* piece = Find(number);
  if (!piece) return false;
  total_width_ -= piece->width;
  // Every piece after the removed one moves down one number.
  pieces_.erase(pieces_.begin() + (number - 1));
  return true;
}

const SkinAtlas::Piece* SkinAtlas::Find(int number) const {
  if (number < 1 || number > Count()) return nullptr;
  return &pieces_[static_cast<std::size_t>(number - 1)];
}

// A cut piece is encoded once and the bytes are cached in the mutable png, so later calls copy the
// cache. A failed encode returns empty and is tried again on the next call.
ByteSet SkinAtlas::GetPiece(int number) const {
  const Piece* piece = Find(number);
  if (!piece) return {};
  Bitmap bitmap;
  if (piece->png.empty() && !piece->pixels.empty() && PieceBitmap(number, bitmap))
    piece->png = bitmap.SaveImageToStream(kImageFormatPng);
  return piece->png;
}

// For a cut piece, the bitmap reads the piece's pixel vector in place, so RemovePiece, Split, Load
// or Clear invalidate it. An added piece is decoded from its bytes every time.
bool SkinAtlas::PieceBitmap(int number, Bitmap& bitmap) const {
  const Piece* piece = Find(number);
  if (!piece || piece->width <= 0 || piece->height <= 0) return false;
  if (piece->pixels.empty()) return !piece->png.empty() && bitmap.CreateBitmapFromStream(piece->png);
  // GDI+ takes a writable pointer; a bitmap handed out to draw is only read.
  auto* scan0 = const_cast<Argb*>(piece->pixels.data());
  return bitmap.CreateBitmapFromScan0(piece->width, piece->height, piece->width * static_cast<int>(sizeof(Argb)),
                                      kPixelFormat32bppArgb, scan0);
}

int SkinAtlas::PieceWidth(int number) const {
  const Piece* piece = Find(number);
  return piece ? piece->width : 0;
}

int SkinAtlas::PieceHeight(int number) const {
  const Piece* piece = Find(number);
  return piece ? piece->height : 0;
}

// A cleared atlas uses the default key again for its next CutByKey.
void SkinAtlas::Clear() {
  pieces_.clear();
  total_width_ = 0;
  total_height_ = 0;
  key_ = kDefaultKey;
}

// Only PNG-format pictures count. Row 1 is scanned from column 1 and column 1 from row 1, and the
// first guide-colour pixel found returns true.
bool HasGuideLines(const ByteSet& png) {
  if (png.empty() || png.size() >= kMaxGuidePictureBytes) return false;
  Bitmap picture;
  if (!picture.CreateBitmapFromStream(png) || picture.GetImageRawFormat() != kImageFormatPng) return false;
  int W = picture.GetImageWidth(), H = picture.GetImageHeight();
  for (int x = 1; x < W; ++x) {
    if (H > 1 && picture.BitmapGetPixel(x, 1) == kGuideColour) return true;
  }
  for (int y = 1; y < H; ++y) {
    if (W > 1 && picture.BitmapGetPixel(1, y) == kGuideColour) return true;
  }
  return false;
}
