#pragma once
// The drawn progress bar: track, filled part, outline, optional percentage and a highlight
// picture that sweeps across the filled part every two seconds while the bar is shown.
#include <windows.h>

#include <optional>

#include "draw/image.h"
#include "draw/path.h"
#include "ui/controls/control.h"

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
// The capsule: a pill over (x, y, w, h) whose ends are half circles of diameter h (w when
// narrower), all inside the rectangle.
bool AddPillPath(GraphicsPath& path, int x, int y, int w, int h);


class ProgressBar : public Control {
 public:
  enum class Shape { kRounded = 0, kRectangle = 1, kCapsule = 2 };

  struct Options {
    int parent = 0;
    int x = 0, y = 0, width = 150, height = 16;
    int minimum = 0, maximum = 100, value = 0;
    COLORREF track_colour = 0xFFFFFF;
    int track_alpha = 50;
    COLORREF bar_colour = 0xDDCA22;
    int bar_alpha = 150;
    COLORREF outline_colour = 0;
    bool show_text = false;
    Shape shape = Shape::kRounded;
    int glint_style = 0;  // 0 none, 1..3 one of the built-in highlight pictures
  };

  int CreateProgressBar(HWND host, const Options& options);
  void Paint(int reason) override;
  void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time) override;

  // Without a value: the value. With one that differs: stores it, repaints, and runs the
  // change routine with (element number, value).
  int Position(std::optional<int> value = std::nullopt);
  int GetMaximum() const { return maximum_; }
  int GetMinimum() const { return minimum_; }
  // The value a reader announces: the percentage shown, as "N%".
  ElementFacts Facts() const override {
    ElementFacts facts{ElementRole::kProgressBar};
    facts.value = std::to_string(ProgressPercent(value_, maximum_)) + "%";
    return facts;
  }
  void SetOnChange(Routine routine) { on_change_ = std::move(routine); }

  UINT_PTR GlintTimerId() const { return glint_timer_; }
  UINT_PTR SweepTimerId() const { return sweep_timer_; }
  int GlintX() const { return glint_x_; }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;

 private:
  void StartGlintTimer();
  void StopGlintTimers();
  // Loads the glint drawn for the window's scale, unless it is loaded already; false when none.
  bool LoadGlint();
  void DrawGlint(Graphics& graphics, int width, int height);

  int minimum_ = 0, maximum_ = 100, value_ = 0;
  COLORREF bar_colour_ = 0xDDCA22;
  int bar_alpha_ = 150;
  COLORREF outline_colour_ = 0;
  bool show_text_ = false;
  Shape shape_ = Shape::kRounded;
  int glint_style_ = 0;
  UINT_PTR glint_timer_ = 0, sweep_timer_ = 0;
  int glint_x_ = 0, glint_width_ = 0, glint_height_ = 0;  // in 96-DPI units
  float glint_scale_ = 0.0f;  // the scale the loaded glint was drawn for; 0 none
  bool painting_ = false;
  Bitmap glint_;
  Routine on_change_;
};
