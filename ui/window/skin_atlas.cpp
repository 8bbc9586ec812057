// Cutting skin strips into pieces, and the pieces into their own PNG pictures.
#include "ui/window/skin_atlas.h"

#include <algorithm>

#include "draw/graphics.h"
#include "draw/image.h"
#include "draw/pen.h"
#include "draw/state_image.h"

namespace {

constexpr int kSeparatorRow = 2;
constexpr std::size_t kMaxGuidePictureBytes = 1024001;

// The area of `strip` as a PNG of its own; empty when it cannot be cut or encoded.
ByteSet EncodeArea(Bitmap& strip, const Rect& area, bool add_guides) {
  Bitmap piece;
  if (!strip.CloneBitmapAreaI(area, kPixelFormat32bppArgb, piece)) return {};
  if (add_guides) {
    // Guide lines one pixel either side of the middle make the middle row and column
    // the stretchable part of a nine-slice picture.
    Graphics graphics;
    Pen pen;
    if (graphics.CreateFromImage(piece) && pen.CreatePen1(kGuideColour, 1.0f)) {
      float width = static_cast<float>(area.width), height = static_cast<float>(area.height);
      graphics.DrawLine(pen, 0, height / 2 - 1, width, height / 2 - 1);
      graphics.DrawLine(pen, 0, height / 2 + 1, width, height / 2 + 1);
      graphics.DrawLine(pen, width / 2 - 1, 0, width / 2 - 1, height);
      graphics.DrawLine(pen, width / 2 + 1, 0, width / 2 + 1, height);
    }
  }
  return piece.SaveImageToStream(kImageFormatPng);
}

}  // namespace

int SkinAtlas::Load(const ByteSet& png, COLORREF key) {
  Clear();
  key_ = key;
  CutByKey(png);
  return Count();
}

void SkinAtlas::CutByKey(const ByteSet& png) {
  if (png.empty()) return;
  Bitmap strip;
  if (!strip.CreateBitmapFromStream(png)) return;
  int W = strip.GetImageWidth(), H = strip.GetImageHeight();
  total_width_ = W;
  total_height_ = H;
  Argb key = ColorToArgb(key_, 255);
  // Piece numbers are the interface: every separator ends a piece in its place. Two
  // separators side by side (or one in the last column) leave an empty piece of width 0;
  // a piece that cannot be encoded keeps its place and size with no bytes.
  auto append = [&](int left, int width) {
    ByteSet bytes = width > 0 ? EncodeArea(strip, {left, 0, width, H}, false) : ByteSet();
    pieces_.push_back({std::move(bytes), std::max(width, 0), H});
  };
  int start = 0;
  for (int x = 1; x < W; ++x) {
    if (H > kSeparatorRow && strip.BitmapGetPixel(x, kSeparatorRow) == key) {
      append(start, x - start);
      start = x + 1;
    }
  }
  append(start, W - start);
}

int SkinAtlas::Split(const ByteSet& png, int step, bool add_guides, bool by_columns) {
  pieces_.clear();
  // A failed split (no step, bytes that do not decode) leaves no pieces and no totals.
  total_width_ = total_height_ = 0;
  Bitmap strip;
  if (step <= 0 || png.empty() || !strip.CreateBitmapFromStream(png)) return 0;
  total_width_ = strip.GetImageWidth();
  total_height_ = strip.GetImageHeight();
  int extent = by_columns ? total_width_ : total_height_;
  for (int at = 0; at < extent; at += step) {
    int size = std::min(step, extent - at);
    Rect area = by_columns ? Rect{at, 0, size, total_height_} : Rect{0, at, total_width_, size};
    // A piece that cannot be encoded keeps its number, without bytes.
    pieces_.push_back({EncodeArea(strip, area, add_guides), area.width, area.height});
  }
  return Count();
}

int SkinAtlas::SplitColumns(const ByteSet& png, int piece_width, bool add_guides) {
  return Split(png, piece_width, add_guides, true);
}

int SkinAtlas::SplitRows(const ByteSet& png, int piece_height, bool add_guides) {
  return Split(png, piece_height, add_guides, false);
}

int SkinAtlas::AddPiece(const ByteSet& png) {
  Bitmap picture;
  if (png.empty() || !picture.CreateBitmapFromStream(png)) return 0;
  Piece piece{png, picture.GetImageWidth(), picture.GetImageHeight()};
  if (piece.width <= 0 || piece.height <= 0) return 0;
  total_width_ += piece.width;
  pieces_.push_back(std::move(piece));
  return Count();
}

bool SkinAtlas::RemovePiece(int number) {
  const Piece* piece = Find(number);
  if (!piece) return false;
  total_width_ -= piece->width;
  pieces_.erase(pieces_.begin() + (number - 1));
  return true;
}

const SkinAtlas::Piece* SkinAtlas::Find(int number) const {
  if (number < 1 || number > Count()) return nullptr;
  return &pieces_[static_cast<std::size_t>(number - 1)];
}

ByteSet SkinAtlas::GetPiece(int number) const {
  const Piece* piece = Find(number);
  return piece ? piece->png : ByteSet();
}

int SkinAtlas::PieceWidth(int number) const {
  const Piece* piece = Find(number);
  return piece ? piece->width : 0;
}

int SkinAtlas::PieceHeight(int number) const {
  const Piece* piece = Find(number);
  return piece ? piece->height : 0;
}

void SkinAtlas::Clear() {
  pieces_.clear();
  total_width_ = 0;
  total_height_ = 0;
  key_ = kDefaultKey;
}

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
