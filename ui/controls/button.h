#pragma once
// The drawn push button in three looks: flat (rounded glass face with centred text),
// image or link (a picture with text, or a text link), and four-state (one picture per
// state). Hover and leave fade between faces; Space clicks; a tip text adds a tooltip.
// The face painter is shared with the check box's picture look.
#include <windows.h>

#include <optional>

#include "draw/graphics.h"
#include "draw/path.h"
#include "draw/state_image.h"
#include "draw/text.h"
#include "ui/controls/control.h"
#include "ui/controls/tooltip.h"

enum class ButtonStyle { kImage = 0, kFlat = 1, kFourState = 2 };

// Everything a button face is drawn from.
struct ButtonFace {
  ButtonStyle style = ButtonStyle::kFlat;
  bool framed = false;
  COLORREF tint = 0xFFFFFF;
  COLORREF hover_tint = 0xFFFFFF;
  const ByteSet* picture = nullptr;  // image look
  bool picture_above = false;
  bool highlight = true;
  const ByteSet* state_pictures[4] = {};  // four-state look: normal, hot, pressed, disabled
  float picture_scale = 1.0f;             // the state pictures were drawn for this display scale
  const StateImage* skin = nullptr;       // drawn instead of the vector faces when loaded
  bool hot = false, pressed = false, disabled = false;
  Text text;
  FontSpec font;
};

// Draws a face over (0, 0, width, height), clipped to it.
void DrawButtonFace(Graphics& graphics, int width, int height, const ButtonFace& face);

// The rounded outline buttons use: four quarter arcs in r x r squares (the bottom-right
// one r+1, moved in by 1), r clamped to 1..100.
bool AddRoundRectPath(GraphicsPath& path, int x, int y, int width, int height, int r);

class Button : public Control {
 public:
  struct Options {
    int parent = 0;
    int x = 0, y = 0;
    std::optional<int> width, height;  // 60 x 25; a four-state button: its normal picture's
    Text text;
    COLORREF tint = 0xFFFFFF;
    std::optional<COLORREF> hover_tint;  // the tint when absent
    const StateImage* skin = nullptr;
    Text tip;  // "" = no tooltip
    ByteSet picture;  // image look
    bool picture_above = false;
    bool highlight = true;
    bool framed = false;
    ByteSet normal, hot, pressed, disabled;  // four-state look; missing ones are the normal one
    float picture_scale = 1.0f;  // the display scale the four pictures were drawn for
  };

  int CreateFlat(HWND host, const Options& options);
  int CreateImage(HWND host, const Options& options);
  int CreateFourState(HWND host, const Options& options);

  void Paint(int reason) override;
  // A new buffer holding the hot or normal face (not pressed), for fading.
  Buffer RenderFace(bool hot);
  int SetStateImages(const ByteSet& normal, const ByteSet& hot = {}, const ByteSet& pressed = {},
                     const ByteSet& disabled = {});
  void SetTint(COLORREF tint, std::optional<COLORREF> hover_tint = std::nullopt);
  COLORREF GetTint() const { return tint_; }
  // Disabling stops the fades; a disabled button always shows its disabled face.
  int Disabled(std::optional<int> value = std::nullopt) override;
  bool IsHot() const { return hot_; }
  // A text link (the image look without a picture) or a push button.
  // A button without a caption is named by its tip (the message box's close button).
  ElementFacts Facts() const override {
    ElementFacts facts{style_ == ButtonStyle::kImage && picture_.empty() ? ElementRole::kLink : ElementRole::kPushButton};
    if (GetText().value_or(Text()).empty() && !tip_.empty()) facts.name = tip_;
    return facts;
  }
  const Tooltip& GetTooltip() const { return tooltip_; }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;
  void OnBoundsChanged() override { FollowTool(); }

 private:
  int CreateWith(HWND host, ButtonStyle style, const Options& options, int width, int height);
  ButtonFace Face(bool hot, bool pressed) const;
  void FadeTo(bool hot);
  void FollowTool();
  void DrawFocusCue(Graphics& graphics, int width, int height) const;

  ButtonStyle style_ = ButtonStyle::kFlat;
  bool framed_ = false;
  COLORREF tint_ = 0xFFFFFF, hover_tint_ = 0xFFFFFF;
  ByteSet picture_;
  bool picture_above_ = false;
  bool highlight_ = true;
  ByteSet state_pictures_[4];
  float picture_scale_ = 1.0f;
  bool hot_ = false, pressed_ = false;
  Tooltip tooltip_;
  Text tip_;
};
