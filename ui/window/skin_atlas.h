#pragma once
// Skin artwork shipped as sprite strips: one PNG holding many small pictures side by side.
// The atlas cuts a strip into pieces, each its own PNG with its size, numbered from 1.
// A cut piece keeps its pixels and is encoded as a PNG only when its bytes are first asked
// for: a control that only draws a piece (PieceBitmap) never pays for an encode and a decode.
//
// Cut by key colour: a column whose pixel in row 2 is the key colour (full alpha)
// separates two pieces and belongs to neither. Every piece has the full strip height.
#include <windows.h>

#include <vector>

#include "draw/image.h"
#include "draw/text.h"

class SkinAtlas {
 public:
  static constexpr COLORREF kDefaultKey = 0xFF00FF;  // magenta

  // Clears the atlas, keeps `key` and cuts `png` by it. Returns the piece count.
  int Load(const ByteSet& png, COLORREF key = kDefaultKey);
  // Consecutive pieces of `piece_width` (`piece_height`) from the left (top); the last
  // one may be smaller. With `add_guides` each piece gets nine-slice guide lines around
  // its centre row and column. Return the piece count.
  int SplitColumns(const ByteSet& png, int piece_width, bool add_guides);
  int SplitRows(const ByteSet& png, int piece_height, bool add_guides);
  // Appends one whole picture; 0 (and nothing added) when it is empty or does not decode.
  int AddPiece(const ByteSet& png);
  // Removes piece `number` (1-based); false for a number outside 1..Count().
  bool RemovePiece(int number);
  // Appends the pieces of `png` cut by the atlas's key colour (nothing for empty bytes).
  void CutByKey(const ByteSet& png);

  // A copy of piece `number`'s PNG; empty for a bad number (or a piece that cannot be
  // encoded).
  ByteSet GetPiece(int number) const;
  // Piece `number` as a bitmap to draw: over the atlas's own pixels for a cut piece (valid
  // while the atlas keeps the piece; nothing may draw into it), decoded for an added one.
  // False for a bad number, an empty piece or bytes that do not decode.
  bool PieceBitmap(int number, Bitmap& bitmap) const;
  int Count() const { return static_cast<int>(pieces_.size()); }
  int TotalWidth() const { return total_width_; }
  int TotalHeight() const { return total_height_; }
  int PieceWidth(int number) const;
  int PieceHeight(int number) const;
  COLORREF KeyColour() const { return key_; }

  // Removes every piece, zeroes the totals and resets the key colour.
  void Clear();

 private:
  struct Piece {
    std::vector<Argb> pixels;  // a cut piece's rows, top first; empty for an added piece
    mutable ByteSet png;       // an added piece's bytes, or a cut piece's once encoded
    int width = 0;
    int height = 0;
  };
  const Piece* Find(int number) const;
  // A piece of the given area of `strip` (width x height pixels, rows top first).
  static Piece CutArea(const std::vector<Argb>& strip, int strip_width, const Rect& area, bool add_guides);
  int Split(const ByteSet& png, int step, bool add_guides, bool by_columns);

  int total_width_ = 0;
  int total_height_ = 0;
  std::vector<Piece> pieces_;
  COLORREF key_ = kDefaultKey;
};

// True when `png` is a PNG (under 1,024,001 bytes) whose row 1 or column 1 holds a
// magenta guide pixel anywhere past row 0 and column 0: a nine-slice picture.
bool HasGuideLines(const ByteSet& png);
