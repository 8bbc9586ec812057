#pragma once
// The edit box's layout arithmetic: font metrics with guards against failed measurements,
// character positions, the single-line view that follows the caret, multi-line rows cut
// by bytes, vertical scrolling, and hit testing of points against rows and characters.
//
// Every loop here moves a position one way and stops at the text's ends, so no width,
// height or measurement can make it run without end. It draws nothing and holds no
// window; widths come from a measuring function the caller gives.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "draw/text.h"

// Metrics of the edit box's font, in pixels.
struct EditMetrics {
  float font_size = 12;       // even: one byte is half of it wide
  float letter_spacing = 0;   // (width of "国" - font size) / 2
  float half_width = 6;       // advance of one byte; at least 1
  int line_height = 12;       // height of "国"; at least 1
};

// `wide_width` and `wide_height` are the measured box of "国"; a failed measurement (0,
// negative or not finite) counts as the font size.
EditMetrics MakeEditMetrics(float font_size, float wide_width, float wide_height);

// Width of one character (one or two bytes); the layout replaces a failed answer by its
// byte count times the half width.
using MeasureCharacter = std::function<float(const Text& character)>;

// x of every offset of `text` from its start: size + 1 values. A second byte of a pair has
// the x of its character's start; CR and LF take no width.
std::vector<float> CharacterPositions(const Text& text, const std::vector<std::uint8_t>& types,
                                      const MeasureCharacter& measure, float half_width);

// The single-line view: which offset the shown text starts at.
struct LineView {
  std::size_t start = 0;  // first shown byte, on a character boundary
  std::size_t end = 0;    // end of the shown text: all that fits, at least one character
};

// Moves `start` the least so that the caret is inside `width` pixels, then back while the
// text up to the end still fits, so no empty space shows while text hides on the left.
// `boundary(offset, forward)` puts an offset on a character boundary.
LineView FollowCaret(const std::vector<float>& positions, std::size_t start, std::size_t caret, float width,
                     const std::function<std::size_t(std::size_t, bool)>& boundary);

// One row of a multi-line box: content offsets [start, end) without the line break.
struct TextRowSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  int paragraph = 0;  // 0-based
};

// Bytes a row holds: floor(width / half width), at least 2 so a row always holds one whole
// character.
std::size_t BytesPerRow(float area_width, float half_width);
// Rows that fit: floor(height / pitch), at least 1.
int VisibleRowCount(float area_height, int pitch);

// Cuts the content's paragraphs (separated by "\r\n") into rows of at most `per_row` bytes;
// a row that would end on a lead byte ends one byte earlier, so the character starts the
// next row. An empty paragraph has one empty row.
std::vector<TextRowSpan> WrapRows(const Text& content, const std::vector<std::uint8_t>& types, std::size_t per_row);

// The row that holds `offset`. At a wrap point the offset is both the end of one row and
// the start of the next; `at_row_end` chooses the earlier.
int RowOfOffset(const std::vector<TextRowSpan>& rows, std::size_t offset, bool at_row_end = false);

// The vertical view of a multi-line box, in 0-based rows.
struct RowView {
  int first = 0;    // first shown row
  int visible = 1;  // rows that fit
  int total = 1;    // rows of the text

  int MaxFirst() const { return total > visible ? total - visible : 0; }
  int Last() const;  // last shown row that exists
  bool Shows(int row) const { return row >= first && row < first + visible; }
  void ScrollTo(int row);  // first = row, kept in 0 .. MaxFirst
  void EnsureVisible(int row);
  // The scroll bar: range 1 .. MaxFirst + 1, page = visible, position = first + 1.
  int BarMaximum() const { return MaxFirst() + 1; }
};

// The row a point at `y` (control coordinates) lands on. Inside the view a row owns
// [row top, row top + pitch). Above the view the point runs up from the first shown row by
// trunc(distance / (pitch x 0.2)) rows, below the last shown row down by
// trunc(distance / (pitch x 0.3)) rows, so a drag outside scrolls faster the farther it is.
// Always a row of the text.
int RowAtY(const RowView& view, float y, float area_top, int pitch, int row_height);

// The character boundary of a row nearest to `x`, measured from the row's left edge.
std::size_t OffsetAtX(const std::vector<float>& positions, std::size_t start, std::size_t end, float x,
                      const std::function<bool(std::size_t)>& is_boundary);
