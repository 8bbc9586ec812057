#pragma once
// The lines of a message box's text, broken by the usual rules of Chinese typesetting
// rather than wherever GDI+ runs out of room: no line starts with closing punctuation
// ("，" "、" "。" "）" "》" ...), no line ends with an opening bracket ("（" "《" "“" ...), a
// Latin word or a path breaks only at a blank or after a backslash, and a number stays with
// what follows its blank ("20.0 MB", "4 已有安装程序在运行").
#include <functional>

#include "draw/text.h"

// The width of one line of text, in whatever unit the caller lays out in.
using LineMeasure = std::function<int(const Text&)>;

// `text` (GBK; lines end with LF) with an LF put in wherever a line is wider than `width`,
// by `measure`. Blanks at a break are dropped. A run that no rule lets break and that is
// wider than `width` on its own is broken at the last character that fits.
Text BreakLines(const Text& text, int width, const LineMeasure& measure);

// Whether a line may end after character `before` and the next start with `after` (each one
// GBK character), by these two alone.
bool MayBreakBetween(const Text& before, const Text& after);

// Whether a line must not start with `character` (closing punctuation), or must not end with
// it (an opening bracket).
bool IsClosingPunctuation(const Text& character);
bool IsOpeningBracket(const Text& character);
