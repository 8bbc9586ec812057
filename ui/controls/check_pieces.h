#pragma once
// The check-box atlas on displays above 96 DPI: pieces cut from the strip drawn for the
// display's scale, drawn into the place of the 96-DPI piece.
#include "draw/graphics.h"

// Draws piece `piece` (1 large mark, 2 hot box, 3 mark, 4 small mark, 5 normal box,
// 6 disabled box) from the strip drawn for `scale`, with its top-left corner at (x,
// centred vertically in h) and at `percent` of its size about its centre, all in 96-DPI
// units. False, drawing nothing, when the 96-DPI strip is the one for `scale`.
bool DrawScaledCheckPiece(Graphics& graphics, float scale, int piece, int x, int h, int percent = 100);
