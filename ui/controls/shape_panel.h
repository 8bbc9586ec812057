#pragma once
// The decorative shape panel: a rectangle, rounded rectangle, line or ellipse over the
// picture box's layers (background, picture, skin frame), with a solid or gradient fill and
// one of several outlines: plain, dashed or dotted lines, a 3-D edge, or a soft glow inside
// or outside the shape. Other controls can sit on it (the message box's button bar).
#include <windows.h>

#include "draw/graphics.h"
#include "draw/path.h"
#include "ui/controls/picture_box.h"

class ShapePanel : public PictureBox {
 public:
  enum Shape { kRectangle = 0, kRoundedRectangle = 1, kTopLine = 2, kLeftLine = 3, kEllipse = 4 };
  // Outline styles: 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 raised
  // 3-D edge, 7 sunken 3-D edge, 8 glow inside then solid, 9 glow outside then solid; any
  // other value is solid.
  enum Style { kNoOutline = 0, kSolid = 1, kRaised = 6, kSunken = 7, kGlowInside = 8, kGlowOutside = 9 };
  // Gradient directions: 1 top to bottom c1 -> c2, 2 the same c2 -> c1, 3 left to right
  // c1 -> c2, 4 the same c2 -> c1, 5 c1 at both sides and c2 in the middle, 6 the same
  // vertically.
  static constexpr int kGlowSize = 6;

  // The picture box's options (place, size, picture, background, skin) and the shape's.
  struct Options : PictureBox::Options {
    int shape = kRoundedRectangle;
    COLORREF line_colour = 0;  // drawn at alpha 250
    int style = kSolid;
    int pen_width = 1;
    int corner = 5;
    int fill_colour = -1;  // -1: no solid fill
    int fill_alpha = 0;    // below 1: no solid fill
    COLORREF glow_colour = 0;
  };

  // The existing number when created already; 0 on a host that is not skinned.
  int CreateShapePanel(HWND host, const Options& options);
  void SetGradient(int direction, COLORREF colour1, int alpha1, COLORREF colour2, int alpha2, bool redraw = false);
  // Draws the shape, its fill and its outline over (0, 0, width, height).
  void DrawShape(Graphics& graphics, int width, int height);

  int GetShape() const { return shape_; }
  int GetStyle() const { return style_; }
  int GlowSize() const { return glow_size_; }

 protected:
  void DrawOver(Graphics& graphics, int width, int height) override { DrawShape(graphics, width, height); }
  void OnDestroyed() override;

 private:
  struct Gradient {
    bool on = false;
    int direction = 0;
    COLORREF colour1 = 0, colour2 = 0;
    int alpha1 = 0, alpha2 = 0;
  };

  bool BuildPath(GraphicsPath& path, int width, int height) const;
  bool BuildInnerPath(GraphicsPath& path, int width, int height) const;
  void Fill(Graphics& graphics, const GraphicsPath& path, int width, int height) const;
  void DrawEdges(Graphics& graphics, const GraphicsPath& outer, int width, int height) const;
  void DrawOutline(Graphics& graphics, const GraphicsPath& path, int width, int height) const;
  void DrawGlow(Graphics& graphics, const GraphicsPath& path, int width, int height, bool inside) const;
  void ResetShapePanel();

  int shape_ = kRoundedRectangle;
  COLORREF line_colour_ = 0;
  int style_ = kSolid;
  int pen_width_ = 1;
  int corner_ = 5;
  int fill_colour_ = -1;
  int fill_alpha_ = 0;
  COLORREF glow_colour_ = 0;
  int glow_size_ = 0;
  Gradient gradient_;
};
