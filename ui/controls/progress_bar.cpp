#include "ui/controls/progress_bar.h"

#include <climits>
#include <cmath>

int ToolkitRound(double value) {
  if (std::isnan(value)) return 0;
  double magnitude = std::fabs(value) + 1e-12;
  double whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1;
  double rounded = value < 0 ? -whole : whole;
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

int ProgressFillWidth(int value, int maximum, int width) {
  if (maximum <= 0 || width <= 0) return 0;
  // Stored through memory: x87 code would otherwise keep the quotient at 80 bits, and
  // 1 / (100 / 350) would round to 4 there instead of 3.
  volatile float step = static_cast<float>(static_cast<double>(maximum) / width);
  float stored = step;
  return ToolkitRound(static_cast<double>(value) / static_cast<double>(stored));
}

int ProgressGlintWidth(int value, int maximum, int width) {
  if (maximum <= 0 || width <= 0) return 0;
  volatile double step = static_cast<double>(maximum) / width;
  double stored = step;
  return ToolkitRound(static_cast<double>(value) / stored);
}

int ProgressPercent(int value, int maximum) {
  if (maximum <= 0) return 0;
  volatile double share = static_cast<double>(value) / maximum * 100;
  return ToolkitRound(share);
}
