/*
 * Computes the edit box's layout from byte offsets: font metrics with fallbacks for failed
 * measurements, an x position for every offset, the single-line window that keeps the caret in
 * view, wrapping rows by byte count, row lookups and hit testing. CharacterPositions produces the
 * positions that FollowCaret and OffsetAtX read. WrapRows produces the spans that RowOfOffset
 * searches, and RowView with RowAtY turns those rows into scrolling and pointer rows. The
 * functions keep no state between calls; the caller supplies character widths and boundary rules
 * as functions.
 */
#include "ui/controls/edit_layout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ui/controls/edit_text.h"

namespace {

// A measurement counts only when it is finite and positive, so NaN, infinity, zero and negative
// values all fall back to a derived value.
bool IsMeasured(float value) { return std::isfinite(value) && value > 0; }

// After clamping, the value lies in 0..total-1; when total is 0 the upper limit is still 0, so the
// result is never negative.
int ClampRow(double row, int total) {
  return static_cast<int>(std::min<double>(std::max<double>(row, 0), std::max(total - 1, 0)));
}

}  // namespace

EditMetrics MakeEditMetrics(float font_size, float wide_width, float wide_height) {
  EditMetrics metrics;
  metrics.font_size = IsMeasured(font_size) ? font_size : 12;
  const float width = IsMeasured(wide_width) ? wide_width : metrics.font_size;
  const float height = IsMeasured(wide_height) ? wide_height : metrics.font_size;
  // Half the extra width of a wide character over the font size: size 12 measured 14 wide gives
  // spacing 1 and half width 6 + 1 = 7.
  metrics.letter_spacing = (width - metrics.font_size) / 2;
  metrics.half_width = std::max(1.0f, metrics.font_size / 2 + metrics.letter_spacing);
  // The height is capped at 10000 before the int cast, so a huge measurement cannot overflow; the
  // floor of 1 keeps every pitch positive.
  metrics.line_height = std::max(1, static_cast<int>(std::min(height, 10000.0f)));
  return metrics;
}

std::vector<float> CharacterPositions(const Text& text, const std::vector<std::uint8_t>& types,
                                      const MeasureCharacter& measure, float half_width) {
  const std::size_t size = text.size();
  std::vector<float> positions(size + 1, 0);
  std::map<Text, float> advances;  // a character is measured once per layout
  float x = 0;
  for (std::size_t at = 0; at < size;) {
    // A lead byte spans two bytes only when a byte follows it; a lead byte at the end, or past the
    // end of `types`, is measured alone.
    const std::size_t length = at < types.size() && types[at] == kLeadByte && at + 1 < size ? 2 : 1;
    float advance = 0;
    if (text[at] != '\r' && text[at] != '\n') {
      const Text character = text.substr(at, length);
      auto found = advances.find(character);
      if (found == advances.end()) {
        float measured = measure ? measure(character) : 0;
        const float fallback = half_width * static_cast<float>(length);
        // An answer more than 64 times the byte-count fallback also counts as failed: with half
        // width 6, a pair measured at 800 exceeds 768 and becomes 12.
        if (!IsMeasured(measured) || measured > fallback * 64) measured = fallback;
        found = advances.emplace(character, measured).first;
      }
      advance = found->second;
    }
    // Both bytes of a pair get the character's start x, so the array has one entry per offset plus
    // one for the end.
    for (std::size_t byte = 0; byte < length; ++byte) positions[at + byte] = x;
    x += advance;
    at += length;
  }
  positions[size] = x;
  return positions;
}

LineView FollowCaret(const std::vector<float>& positions, std::size_t start, std::size_t caret, float width,
                     const std::function<std::size_t(std::size_t, bool)>& boundary) {
  const std::size_t size = positions.empty() ? 0 : positions.size() - 1;
  caret = boundary(std::min(caret, size), false);
  start = std::min(boundary(std::min(start, size), false), caret);
  while (start < caret && positions[caret] - positions[start] > width) start = boundary(start + 1, true);
  // Then steps start back while everything from the earlier start to the text's end still fits.
  // For example, if the width is 100 and the whole text is 60 wide, start returns to 0.
  while (start > 0) {
    const std::size_t previous = boundary(start - 1, false);
    if (positions[size] - positions[previous] > width) break;
    start = previous;
  }
  LineView view{start, start};
  // The end grows by whole characters while they fit from start; the `view.end > start` test
  // always admits the first character, even one wider than the width.
  while (view.end < size) {
    const std::size_t next = boundary(view.end + 1, true);
    if (view.end > start && positions[next] - positions[start] > width) break;
    view.end = next;
  }
  return view;
}

std::size_t BytesPerRow(float area_width, float half_width) {
  if (!IsMeasured(half_width)) half_width = 1;
  // The result is clamped to 2..1e6 before the cast, so a zero or infinite width cannot give zero
  // or overflow. Width 100 with half width 7 gives 14.
  const double bytes = std::floor(std::max(0.0f, area_width) / half_width);
  return static_cast<std::size_t>(std::max(2.0, std::min(bytes, 1e6)));
}

int VisibleRowCount(float area_height, int pitch) {
  if (pitch < 1) pitch = 1;
  // Height 50 with pitch 16 gives floor(3.1) = 3 rows.
  const double rows = std::floor(std::max(0.0f, area_height) / static_cast<float>(pitch));
  return static_cast<int>(std::max(1.0, std::min(rows, 1e6)));
}

std::vector<TextRowSpan> WrapRows(const Text& content, const std::vector<std::uint8_t>& types, std::size_t per_row) {
  per_row = std::max<std::size_t>(per_row, 2);
  std::vector<TextRowSpan> rows;
  std::size_t from = 0;
  for (int paragraph = 0;; ++paragraph) {
    // Content that ends in CR LF gets a final empty row: for "ab\r\n" the rows are {0,2,0} and
    // {4,4,1}.
    std::size_t paragraph_end = content.find("\r\n", from);
    if (paragraph_end == Text::npos) paragraph_end = content.size();
    if (from == paragraph_end) rows.push_back({from, from, paragraph});
    for (std::size_t start = from; start < paragraph_end;) {
      std::size_t end = std::min(start + per_row, paragraph_end);
      // `types` must have one entry per content byte. With per_row 4 and a pair at bytes 3 and 4,
      // the row ends at 3. Because per_row is at least 2, every row keeps at least one byte, so
      // the loop always advances.
      if (end < paragraph_end && types[end - 1] == kLeadByte) --end;  // the character starts the next row
      rows.push_back({start, end, paragraph});
      start = end;
    }
    if (paragraph_end == content.size()) break;
    from = paragraph_end + 2;
  }
  return rows;
}

int RowOfOffset(const std::vector<TextRowSpan>& rows, std::size_t offset, bool at_row_end) {
  if (rows.empty()) return 0;
  // upper_bound finds the first row that starts after the offset, and the row before it holds the
  // offset; this relies on the rows being sorted by start, as WrapRows makes them.
  auto after = std::upper_bound(rows.begin(), rows.end(), offset,
                                [](std::size_t value, const TextRowSpan& row) { return value < row.start; });
  int row = after == rows.begin() ? 0 : static_cast<int>(after - rows.begin()) - 1;
  // A wrap point is where a row starts exactly where the previous row of the same paragraph ended;
  // between paragraphs the CR LF lies between the rows, so the test fails there.
  const bool wrap_point = row > 0 && rows[row].start == offset && rows[row - 1].end == offset &&
                          rows[row - 1].paragraph == rows[row].paragraph;
  if (at_row_end && wrap_point) --row;
  return row;
}

// Taking the min with total keeps Last on an existing row when fewer rows than `visible` remain.
int RowView::Last() const { return std::max(0, std::min(first + visible, total) - 1); }

void RowView::ScrollTo(int row) { first = std::max(0, std::min(row, MaxFirst())); }

void RowView::EnsureVisible(int row) {
  if (row < first)
    ScrollTo(row);
  else if (row >= first + visible)
    ScrollTo(row - visible + 1);
  else
    ScrollTo(first);
}

int RowAtY(const RowView& view, float y, float area_top, int pitch, int row_height) {
  pitch = std::max(pitch, 1);
  if (!std::isfinite(y)) return ClampRow(view.first, view.total);
  if (y < area_top) {
    // With pitch 20, a point 10 pixels above the area gives trunc(10 / 4) = 2 rows above the first
    // shown row.
    const double rows_up = std::trunc((area_top - y) / (pitch * 0.2));
    return ClampRow(view.first - rows_up, view.total);
  }
  const double row = view.first + std::floor((y - area_top) / pitch);
  const int last = view.Last();
  if (row <= last) return ClampRow(row, view.total);
  // The distance below is measured from the bottom of the last shown row's text. With area_top 0,
  // pitch 20, row_height 16 and the last row 4 rows after first, bottom is 96, and y 130 gives
  // trunc(34 / 6) = 5 extra rows.
  const double bottom = area_top + static_cast<double>(last - view.first) * pitch + row_height;
  const double rows_down = y > bottom ? std::trunc((y - bottom) / (pitch * 0.3)) : 0;
  return ClampRow(last + rows_down, view.total);
}

std::size_t OffsetAtX(const std::vector<float>& positions, std::size_t start, std::size_t end, float x,
                      const std::function<bool(std::size_t)>& is_boundary) {
  // x is taken from the row start's position. Only a strictly smaller distance replaces the best,
  // so a tie keeps the earlier offset; if no offset in range is a boundary, start is returned.
  std::size_t best = start;
  float best_distance = INFINITY;
  for (std::size_t at = start; at <= end && at < positions.size(); ++at) {
    if (!is_boundary(at)) continue;
    const float distance = std::fabs(positions[at] - positions[start] - x);
    if (distance < best_distance) best = at, best_distance = distance;
  }
  return best;
}
