#include "ui/controls/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kTolerance = 1e-7f;

bool Contains(const RectF& r, float x, float y) {
  return x >= r.x - kTolerance && x <= r.x + r.width + kTolerance && y >= r.y - kTolerance &&
         y <= r.y + r.height + kTolerance;
}

// A position inside the range; a range with maximum <= minimum holds only its minimum.
int ClampToRange(std::int64_t position, const ScrollRange& range) {
  if (range.maximum <= range.minimum) return range.minimum;
  return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(position, range.minimum), range.maximum));
}

}  // namespace

void ScrollLayout::Layout(float width, float height) {
  bar = {0, 0, width, height};
  up_arrow = {bar.x, bar.y, bar.width, kScrollArrowLength};
  down_arrow = {bar.x, bar.y + bar.height - 16, bar.width, kScrollArrowLength};
  thumb.x = bar.x + 1;
  thumb.width = bar.width - 2;
}

int ScrollLayout::Travel() const { return static_cast<int>(bar.height - 2 * kScrollArrowLength - thumb.height); }

void ScrollLayout::PlaceThumb() {
  const int travel = Travel();
  const float top = up_arrow.y + up_arrow.height - 1;
  if (range.maximum <= range.minimum || travel <= 0) {
    thumb.y = top;
    return;
  }
  // Counted from the minimum, so the thumb spans exactly the travel whatever the range.
  const double offset = (static_cast<double>(range.position) - range.minimum) * travel /
                        (static_cast<double>(range.maximum) - range.minimum);
  thumb.y = top + static_cast<float>(std::min<double>(std::max(std::floor(offset), 0.0), travel));
}

ScrollPart ScrollLayout::HitTest(float x, float y) const {
  if (Contains(thumb, x, y)) return kScrollThumb;
  if (Contains(up_arrow, x, y)) return kScrollUpArrow;
  if (Contains(down_arrow, x, y)) return kScrollDownArrow;
  if (Contains(bar, x, y)) return kScrollTrack;
  return kScrollOutside;
}

void ScrollLayout::DragThumb(float dy) {
  const float top = kScrollArrowLength;
  const float bottom = std::max(top, bar.height - thumb.height - kScrollArrowLength);
  if (std::isfinite(dy)) thumb.y += dy;
  thumb.y = std::min(std::max(thumb.y, top), bottom);
  const int travel = Travel();
  if (travel <= 0 || range.maximum <= range.minimum) {
    range.position = range.minimum;
    return;
  }
  // Steps counted from the minimum as the default range counts them from 1.
  const double steps = static_cast<double>(range.maximum) - range.minimum + 1;
  const double offset = std::trunc(static_cast<float>(steps / travel) * (thumb.y - top));
  range.position = ClampToRange(static_cast<std::int64_t>(offset) + range.minimum - 1, range);
}

void ScrollLayout::Step(ScrollMode mode, bool towards_maximum) {
  std::int64_t step = 0;
  switch (mode) {
    case kScrollLineUp: step = -static_cast<std::int64_t>(range.line_step); break;
    case kScrollLineDown: step = range.line_step; break;
    case kScrollPage: step = towards_maximum ? range.page_step : -static_cast<std::int64_t>(range.page_step); break;
    case kScrollWheel: step = towards_maximum ? range.wheel_step : -static_cast<std::int64_t>(range.wheel_step); break;
    default: return;
  }
  range.position = ClampToRange(range.position + step, range);
  PlaceThumb();
}

void ScrollLayout::SetPosition(int position) {
  range.position = ClampToRange(position, range);
  PlaceThumb();
}

RECT PartRect(const RectF& part) {
  return {static_cast<LONG>(part.x), static_cast<LONG>(part.y), static_cast<LONG>(part.x + part.width),
          static_cast<LONG>(part.y + part.height)};
}
