#pragma once
// The caption button strip: one drawn element showing a row (or column) of image buttons
// cut from a sprite strip (close, maximise/restore, minimise, menu, skin), with hover
// fades, a pressed face, a tooltip naming the hovered button and a click routine. A
// skinned window gets one through the lower layer's caption strip maker and talks to it
// through element messages; it never learns this class.
#include <windows.h>

#include <optional>
#include <vector>

#include "ui/controls/control.h"
#include "ui/controls/tooltip.h"
#include "ui/core/caption_strip.h"
#include "ui/window/skin_atlas.h"

class PictureSet;

class CaptionBar : public Control {
 public:
  struct ButtonRecord {
    bool checked = false;
    bool hidden = false;
    int width = 0, height = 0;
    Text extra_text;
    Text name;  // also the tooltip text
    int normal = 0, hover = 0, pressed = 0, disabled = 0;  // atlas pieces
    int user_word = 0;
  };
  struct BarOptions {
    int parent = 0;
    int x = 0, y = 0;
    std::optional<int> width, height;  // the atlas's total width and height when absent
    int user_word = 0;
    bool checkable = false;
    bool vertical = false;
  };
  struct ButtonOptions {
    int normal = 0;
    std::optional<int> hover, pressed, disabled;  // the normal piece when absent
    Text extra_text;
    Text name;
    std::optional<int> position;  // 1-based; absent or past the end: appended
    std::optional<int> width, height;  // the normal piece's when absent
    bool checked = false;
    int user_word = 0;
  };

  // --- the strip as a window's caption buttons ---
  // Fills and places the strip in the top-right corner of `host`; its element number, or 0.
  int Build(HWND host, const CaptionStripRequest& request);
  // Gives the maximise button the restore name and pictures, or back.
  void ShowRestoreLook(int button, bool restore);
  // The hovered button's rectangle in the host's client coordinates; empty when none.
  RECT HotButtonRect() const;

  // --- the bar's own operations ---
  // Registers the bar on `host` with a copy of `atlas`; its element number, or 0.
  int CreateBar(HWND host, const SkinAtlas& atlas, const BarOptions& options);
  // False for a position below 1.
  bool AddButton(const ButtonOptions& options);
  int SetButtonHidden(int button, bool hidden = true);
  // Values left out keep the old ones. 0 for a bad number.
  int SetButton(int button, std::optional<int> normal, std::optional<int> hover = std::nullopt,
                std::optional<int> pressed = std::nullopt, std::optional<int> disabled = std::nullopt,
                std::optional<Text> extra_text = std::nullopt, std::optional<Text> name = std::nullopt);
  int RemoveButton(int button);
  void LayoutButtons();
  // Draws one button's face: with fade it fades in over the button, else it is copied into
  // the bar's buffer and, with present, shown.
  void DrawButton(int button, bool present, bool fade, bool hot, bool pressed);
  // Draws one button's face over (0, 0) on `graphics`, in 96-DPI units. A bar built from a
  // built-in strip takes the pieces of the strip drawn for its window's scale.
  void DrawButtonFaceOn(Graphics& graphics, int button, bool hot, bool pressed) const;
  // The button under (x, y) in the bar's coordinates (edges included), not hidden; or 0.
  int ButtonAt(int x, int y) const;
  void ClearButtons();
  // The routine gets (the bar's element number, button number).
  void SetOnButtonClick(Routine routine) { on_click_ = std::move(routine); }
  int SetChecked(int button, bool checked);
  int IsChecked(int button) const;
  void Uncheck(std::optional<int> button = std::nullopt);
  Text GetButtonName(int button) const;
  int SetButtonValue(int button, int value);
  int GetButtonValue(int button) const;

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  const ButtonRecord* Button(int button) const;
  // The button's rectangle in the bar's coordinates; empty for a bad number.
  RECT ButtonRect(int button) const;
  int HotButton() const { return hot_; }
  const Tooltip& GetTooltip() const { return tooltip_; }

  void Paint(int reason) override;

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;

 private:
  ButtonRecord* MutableButton(int button);
  Buffer RenderButton(int button, bool hot, bool pressed) const;
  void OnMouseMove(int x, int y);
  void OnPress(int x, int y);
  void OnRelease(int x, int y);
  void ShowTipFor(int button);
  void KeepRightEdge(int host_width);

  // The atlas the button pieces come from on a display of `scale`, and the scale it was
  // drawn for.
  const SkinAtlas& AtlasFor(float scale, float& picture_scale) const;

  SkinAtlas atlas_;
  const PictureSet* pictures_ = nullptr;  // the built-in strip's drawings, when built from one
  mutable SkinAtlas scaled_atlas_;        // cut from one of them on the first larger display
  mutable float scaled_atlas_scale_ = 0.0f;
  std::vector<ButtonRecord> buttons_;
  std::vector<RECT> rects_;
  int hot_ = 0, previous_hot_ = 0, pressed_ = 0;
  Routine on_click_;
  int user_word_ = 0;
  Tooltip tooltip_;
  bool checkable_ = false, vertical_ = false;
  POINT hover_origin_ = {};  // the host's position when the mouse came
  int right_gap_ = -1;       // distance of the bar's right edge to the host's, -1 = not anchored
  int style_ = 0;
};

// The built-in caption-button strips (style 0 classic, else flat) as drawn for 1x, 1.5x
// and 2x; cut by 0x7F007F (classic) or 0xFF00FF (flat) columns.
const PictureSet& CaptionStripPictures(int style);

// Lets skinned windows build their caption buttons from this class. Call once at start-up
// in a program whose windows have caption buttons.
void UseCaptionBars();
