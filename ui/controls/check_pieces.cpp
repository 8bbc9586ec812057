/*
 * Draws check-box pieces for scaled displays, placing and sizing each in 96-DPI units so it lands
 * where DrawPiece in check_box.cpp would put the 96-DPI piece.
 */
#include "ui/controls/check_pieces.h"

#include "draw/image.h"
#include "draw/picture_set.h"
#include "ui/window/embedded_assets.h"
#include "ui/window/toolkit.h"

bool DrawScaledCheckPiece(Graphics& graphics, float scale, int piece, int x, int h, int percent) {
  const PictureVariant* variant = CheckMarkPictures().Pick(scale);
  if (!variant || variant->scale == 1.0f) return false;
  Bitmap image;
  // A piece missing from the picked strip draws nothing, yet true is returned, so the caller does
  // not fall back to the 96-DPI atlas.
  if (!MarksAtlasFor(*variant).PieceBitmap(piece, image)) return true;
  int pw = image.GetImageWidth(), ph = image.GetImageHeight();
  // The piece's place and size in units are the 96-DPI piece's, as CheckBox lays it out.
  int uw = UnitsOf(pw, variant->scale), uh = UnitsOf(ph, variant->scale);
  float y = static_cast<float>((h - uh) / 2);
  float sw = uw * percent / 100.0f, sh = uh * percent / 100.0f;
  DrawPictureRect(graphics, image, RectF{x + (uw - sw) / 2, y + (uh - sh) / 2, sw, sh},
                  RectF{0, 0, static_cast<float>(pw), static_cast<float>(ph)}, variant->scale);
  return true;
}
