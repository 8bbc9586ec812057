#pragma once
// The drawn progress bar: track, filled part, outline, optional percentage and a highlight
// picture that sweeps across the filled part every two seconds while the bar is shown.

// Rounding of the toolkit's numbers: 1e-12 is added to the magnitude, a fraction of 0.5 or
// more rounds away from zero, and the sign is kept. Results beyond the int range are
// clamped to it.
int ToolkitRound(double value);

// Width in pixels of the filled part of a bar `width` pixels wide: value / (maximum / width),
// where the pixels per step are held as a 32-bit float. The same on every processor (the
// float is stored, never kept at extended precision). 0 for a maximum or width <= 0.
int ProgressFillWidth(int value, int maximum, int width);
// The same quotient without narrowing to 32 bits: where the highlight is cut off.
int ProgressGlintWidth(int value, int maximum, int width);
// The percentage shown: value / maximum * 100, rounded; 0 for a maximum <= 0.
int ProgressPercent(int value, int maximum);
