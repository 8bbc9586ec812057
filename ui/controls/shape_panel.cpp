/*
 * Paints a line, rectangle, rounded rectangle or ellipse on a picture box element. The style picks
 * a dashed outline, a raised or sunken double edge, or an inside or outside glow. DrawShape builds
 * the path, fills it with a gradient or a clipped solid colour, then strokes edges or an outline.
 * Glow styles reserve glow_size_ pixels around the figure. DrawGlow blurs the outline by shrinking
 * and re-stretching a bitmap, then clips the halo to one side of the path.
 */
#include "ui/controls/shape_panel.h"

#include <algorithm>

#include "draw/brush.h"
#include "draw/image.h"
#include "draw/pen.h"
#include "ui/controls/button.h"

namespace {

bool IsLine(int shape) { return shape == ShapePanel::kTopLine || shape == ShapePanel::kLeftLine; }

// Style values 2 to 5 select dash patterns. Any other style draws solid.
Gdiplus::DashStyle DashOf(int style) {
  switch (style) {
    case 2: return Gdiplus::DashStyleDash;
    case 3: return Gdiplus::DashStyleDot;
    case 4: return Gdiplus::DashStyleDashDot;
    case 5: return Gdiplus::DashStyleDashDotDot;
    default: return Gdiplus::DashStyleSolid;
  }
}

void StrokeWith(Graphics& graphics, const GraphicsPath& path, Argb colour, float width,
                Gdiplus::DashStyle dash = Gdiplus::DashStyleSolid) {
  Pen pen;
  if (!pen.CreatePen1(colour, width)) return;
  // A solid dash is the pen's starting style, so it is not set again.
  if (dash != Gdiplus::DashStyleSolid) pen.SetPenDashStyle(dash);
  graphics.DrawPath(pen, path);
}

void UseSmoothModes(Graphics& graphics) {
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
}

// A closed figure or a line from (x1, y1) to (x2, y2), in the shape's own geometry.
void AddFigure(GraphicsPath& path, int shape, int corner, float x, float y, float w, float h) {
  switch (shape) {
    case ShapePanel::kRectangle: path.AddPathRectangle(x, y, w, h); break;
    case ShapePanel::kRoundedRectangle:
      AddRoundRectPath(path, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h),
                       corner);
      break;
    case ShapePanel::kEllipse: path.AddPathEllipse(x, y, w, h); break;
    default: break;
  }
}

}  // namespace

// A second call returns the existing element number and leaves the stored options unchanged.
int ShapePanel::CreateShapePanel(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  shape_ = options.shape;
  line_colour_ = options.line_colour;
  style_ = options.style;
  pen_width_ = options.pen_width;
  corner_ = options.corner;
  fill_colour_ = options.fill_colour;
  fill_alpha_ = options.fill_alpha;
  glow_colour_ = options.glow_colour;
  // Only the two glow styles reserve room for a halo. Every other style has glow size 0.
  glow_size_ = style_ == kGlowInside || style_ == kGlowOutside ? kGlowSize : 0;
  int index = CreatePictureBox(host, options);
  // A failed creation clears every stored option, so nothing is left from it.
  if (!index) ResetShapePanel();
  return index;
}

void ShapePanel::SetGradient(int direction, COLORREF colour1, int alpha1, COLORREF colour2, int alpha2,
                             bool redraw) {
  gradient_ = {true, direction, colour1, colour2, alpha1, alpha2};
  if (redraw) Redraw();
}

void ShapePanel::OnDestroyed() {
  ResetShapePanel();
  PictureBox::OnDestroyed();
}

void ShapePanel::ResetShapePanel() {
  shape_ = 0;
  line_colour_ = 0;
  style_ = 0;
  pen_width_ = 0;
  corner_ = 0;
  fill_colour_ = 0;
  fill_alpha_ = 0;
  glow_colour_ = 0;
  glow_size_ = 0;
  gradient_ = {};
}

bool ShapePanel::BuildPath(GraphicsPath& path, int w, int h) const {
  if (!path.CreatePath()) return false;
  const int g = glow_size_;
  const bool edged = style_ == kRaised || style_ == kSunken;
  if (shape_ == kTopLine) {
    // Glow lines sit glow_size_ pixels in, so the halo has room on both sides.
    int y = style_ == kGlowInside || style_ == kGlowOutside ? g : 0;
    return path.AddPathLine(0, static_cast<float>(y), static_cast<float>(w), static_cast<float>(y));
  }
  if (shape_ == kLeftLine) {
    int x = style_ == kGlowInside || style_ == kGlowOutside ? g : 0;
    return path.AddPathLine(static_cast<float>(x), 0, static_cast<float>(x), static_cast<float>(h));
  }
  // Any shape value other than an ellipse or a rounded rectangle is drawn as a rectangle.
  int shape = shape_ == kEllipse || shape_ == kRoundedRectangle ? shape_ : kRectangle;
  // One pixel short of the size, so a 1-pixel pen on 0..99 stays inside a 100-pixel-wide area.
  float x = 0, y = 0, pw = w - 1.0f, ph = h - 1.0f;
  if (style_ == kGlowOutside) {
    x = y = static_cast<float>(g);
    // An outside glow insets the figure by g on every side. With w 100 and g 5, the figure spans x
    // 5 to 94.
    pw = w - 1.0f - 2 * g;
    ph = h - 1.0f - 2 * g;
  } else if (style_ == kGlowInside) {
    pw = static_cast<float>(w - g);
    ph = static_cast<float>(h - g);
  } else if (edged && shape == kEllipse) {
    pw = w - 2.0f;
    ph = h - 2.0f;
  }
  // A size that leaves nothing to draw gives no path, and DrawShape then draws nothing.
  if (pw <= 0 || ph <= 0) return false;
  AddFigure(path, shape, corner_, x, y, pw, ph);
  return true;
}

bool ShapePanel::BuildInnerPath(GraphicsPath& path, int w, int h) const {
  if (!path.CreatePath()) return false;
  switch (shape_) {
    case kTopLine: return path.AddPathLine(0, 1, static_cast<float>(w), 1);
    case kLeftLine: return path.AddPathLine(1, 0, 1, static_cast<float>(h));
    case kEllipse:
      if (w - 4 <= 0 || h - 4 <= 0) return false;
      return path.AddPathEllipse(1, 1, w - 4.0f, h - 4.0f);
    case kRoundedRectangle:
      if (w - 3 <= 0 || h - 3 <= 0) return false;
      // The inner edge sits 1 pixel inside the outer one, and its corner radius is 3 smaller to
      // follow it.
      return AddRoundRectPath(path, 1, 1, w - 3, h - 3, corner_ - 3);
    default:
      if (w - 3 <= 0 || h - 3 <= 0) return false;
      return path.AddPathRectangle(1, 1, w - 3.0f, h - 3.0f);
  }
}

void ShapePanel::DrawShape(Graphics& graphics, int w, int h) {
  if (w <= 0 || h <= 0) return;
  GraphicsPath path;
  if (!BuildPath(path, w, h)) return;
  const bool edged = style_ == kRaised || style_ == kSunken;
  // Smoothing is switched on only for curved edged shapes. Every other combination keeps the
  // graphics object's current modes.
  if (edged && (shape_ == kRoundedRectangle || shape_ == kEllipse)) UseSmoothModes(graphics);
  // Lines enclose no area, so they get no fill.
  if (!IsLine(shape_)) Fill(graphics, path, w, h);
  if (edged) DrawEdges(graphics, path, w, h);
  else DrawOutline(graphics, path, w, h);
}

void ShapePanel::Fill(Graphics& graphics, const GraphicsPath& path, int w, int h) const {
  if (gradient_.on) {
    Argb c1 = ColorToArgb(gradient_.colour1, gradient_.alpha1);
    Argb c2 = ColorToArgb(gradient_.colour2, gradient_.alpha2);
    const PointF origin{0, 0}, down{0, static_cast<float>(h)}, across{static_cast<float>(w), 0};
    LinearGradientBrush brush;
    bool made = false;
    switch (gradient_.direction) {
      case 1: made = brush.CreateLineBrush(origin, down, c1, c2); break;
      case 2: made = brush.CreateLineBrush(origin, down, c2, c1); break;
      case 3: made = brush.CreateLineBrush(origin, across, c1, c2); break;
      case 4: made = brush.CreateLineBrush(origin, across, c2, c1); break;
      // Directions 5 and 6 also set a line linear blend of 0.5 and 0.5 on the horizontal or
      // vertical brush.
      case 5: made = brush.CreateLineBrush(origin, across, c1, c2) && brush.SetLineLinearBlend(0.5f, 0.5f); break;
      case 6: made = brush.CreateLineBrush(origin, down, c1, c2) && brush.SetLineLinearBlend(0.5f, 0.5f); break;
      default: break;  // an unknown direction draws no gradient
    }
    if (made) graphics.FillPath(brush, path);
  } else if (fill_colour_ >= 0 && (fill_alpha_ & 0xFF) >= 1) {
    SolidBrush brush;
    if (brush.CreateSolidFill(ColorToArgb(fill_colour_, fill_alpha_))) {
      graphics.SetClipPath(path);
      // The clip limits the whole-area fill to the path's inside.
      graphics.FillRectangleI(brush, 0, 0, w, h);
    }
  }
  // Runs after every branch, so no clip is left on the graphics object for the outline.
  graphics.ResetClip();
}

void ShapePanel::DrawEdges(Graphics& graphics, const GraphicsPath& outer, int w, int h) const {
  const Argb black = ColorToArgb(0, 80), white = ColorToArgb(0xFFFFFF, 150);
  const bool raised = style_ == kRaised;
  // Raised draws a dark 2-pixel outer edge with a light 1-pixel inner edge. Sunken swaps the two
  // colours.
  StrokeWith(graphics, outer, raised ? black : white, 2);
  GraphicsPath inner;
  if (BuildInnerPath(inner, w, h)) StrokeWith(graphics, inner, raised ? white : black, 1);
}

void ShapePanel::DrawOutline(Graphics& graphics, const GraphicsPath& path, int w, int h) const {
  // The glow is drawn first, so the outline stroke lies on top of it.
  if (style_ == kGlowInside || style_ == kGlowOutside) DrawGlow(graphics, path, w, h, style_ == kGlowInside);
  if (style_ == kNoOutline) return;
  // A negative pen width is raised to 0.
  StrokeWith(graphics, path, ColorToArgb(line_colour_, 250), static_cast<float>(std::max(pen_width_, 0)),
             DashOf(style_));
}

// A blurred halo of the outline: the outline drawn into a bitmap, shrunk by the glow size
// and stretched back, then drawn clipped to the inside or the outside of the shape.
void ShapePanel::DrawGlow(Graphics& graphics, const GraphicsPath& path, int w, int h, bool inside) const {
  // At least 1, so the division below can never be by zero.
  const int g = std::max(glow_size_, 1);
  // For example, w 100, h 50 and g 5 shrink to 20 by 10. Stretching that back to full size is what
  // blurs the line.
  const int small_w = w / g, small_h = h / g;
  if (small_w < 1 || small_h < 1) return;  // too small to blur
  Bitmap outline, small, halo;
  if (!outline.CreateBitmap(w, h) || !small.CreateBitmap(small_w, small_h) || !halo.CreateBitmap(w, h)) return;
  {
    // Each Graphics object lives in its own block, so it ends before the next step draws from its
    // bitmap.
    Graphics on_outline;
    if (!on_outline.CreateFromImage(outline)) return;
    UseSmoothModes(on_outline);
    StrokeWith(on_outline, path, ColorToArgb(glow_colour_, 254), 1);
  }
  {
    Graphics on_small;
    if (!on_small.CreateFromImage(small)) return;
    UseSmoothModes(on_small);
    on_small.DrawImageRectI(outline, 0, 0, small_w, small_h);
    // The shrunk outline is drawn a second time over the first, so the faint downscaled line comes
    // out more opaque.
    on_small.DrawImageRectI(outline, 0, 0, small_w, small_h);
  }
  {
    Graphics on_halo;
    if (!on_halo.CreateFromImage(halo)) return;
    on_halo.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    on_halo.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
    on_halo.DrawImageRectI(small, 0, 0, w, h);
  }
  // Replace keeps the halo inside the path. Exclude keeps it outside the path.
  graphics.SetClipPath(path, inside ? Gdiplus::CombineModeReplace : Gdiplus::CombineModeExclude);
  graphics.DrawImageRectI(halo, 0, 0, w, h);
  graphics.ResetClip();
}
