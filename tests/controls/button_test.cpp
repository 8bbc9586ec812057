// Buttons: faces read from the element buffer, Space, tooltips.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "ui/controls/button.h"
#include "draw/image.h"
#include "draw/graphics.h"
#include "ui/core/routine.h"

namespace {

using ButtonTest = HostFixture;

class ButtonFaces : public HostFixture {
 protected:
  // Paints with the given reason, then copies the element buffer row by row, so pixel (x, y) lands
  // at y * width + x. Without a buffer the vector stays empty.
  std::vector<BufferPixel> FaceFor(Button& button, int reason) {
    button.Paint(reason);
    const Buffer* buffer = BufferOf(button.GetIndex());
    std::vector<BufferPixel> pixels;
    for (int y = 0; buffer && y < buffer->height(); ++y)
      for (int x = 0; x < buffer->width(); ++x) pixels.push_back(buffer->PixelAt(x, y));
    return pixels;
  }
};

TEST_F(ButtonFaces, NormalHotPressedAndDisabledFacesDiffer) {
  Button button;
  Button::Options options;
  options.x = 10, options.y = 10, options.text = "安装", options.tint = 0xDDCA22;
  ASSERT_GT(button.CreateFlat(host_, options), 0);
  EXPECT_EQ(button.Width(), 60);
  EXPECT_EQ(button.Height(), 25);
  // The reasons 0, 1 and 3 give the faces named normal, hot and pressed. All three are read from
  // the same enabled button before it is disabled.
  std::vector<BufferPixel> normal = FaceFor(button, 0), hot = FaceFor(button, 1), pressed = FaceFor(button, 3);
  button.Disabled(1);
  std::vector<BufferPixel> disabled = FaceFor(button, 0);
  std::vector<BufferPixel> disabled_hot = FaceFor(button, 1);
  ASSERT_EQ(normal.size(), 60u * 25u);
  EXPECT_NE(normal, hot);
  EXPECT_NE(normal, pressed);
  EXPECT_NE(hot, pressed);
  EXPECT_NE(disabled, normal);
  EXPECT_EQ(disabled_hot, disabled) << "a disabled button always draws its disabled face";
  // Index 12 * 60 + 30 is the pixel at x 30, y 12, in the middle of the 60x25 face; its top byte
  // is the alpha.
  EXPECT_NE(normal[12 * 60 + 30] >> 24, 0u) << "the face is opaque inside";
}

TEST_F(ButtonFaces, ALinkTurnsBlueUnderTheMouse) {
  Button link;
  Button::Options options;
  options.width = 120, options.text = "《免责声明与条款》";
  ASSERT_GT(link.CreateImage(host_, options), 0);
  // Returns the largest blue-minus-red difference over all pixels, with blue in the low byte and
  // red in bits 16 to 23. Black gives 0, and a pixel 0xFF1E90FF gives 255 - 30 = 225.
  auto bluest = [](const std::vector<BufferPixel>& pixels) {
    int best = 0;
    for (BufferPixel p : pixels) best = std::max(best, static_cast<int>(p & 0xFF) - static_cast<int>((p >> 16) & 0xFF));
    return best;
  };
  EXPECT_LT(bluest(FaceFor(link, 0)), 40) << "black text";
  EXPECT_GT(bluest(FaceFor(link, 1)), 150) << "blue text while hot";
}

TEST_F(ButtonTest, SpaceClicksOnceOnKeyUpAndNeverWhenDisabled) {
  Button button;
  Button::Options options;
  options.text = "安装";
  int index = button.CreateFlat(host_, options);
  int clicks = 0;
  // The comma operator counts every call, then returns 1 only when the first argument is the
  // button's index.
  button.SetOnClick([&](RoutineArgs args) { return ++clicks, args[0] == index ? 1 : 0; });
  SendElementMessage(index, host_, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(clicks, 0) << "nothing on key down";
  SendElementMessage(index, host_, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks, 1);
  button.Disabled(1);
  SendElementMessage(index, host_, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks, 1) << "a disabled button ignores Space";
  button.Disabled(0);
  button.Visible(0);
  SendElementMessage(index, host_, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks, 1) << "a hidden button ignores Space";
}

TEST_F(ButtonTest, DisablingStopsTheFades) {
  Button button;
  // A hover starts exactly one fade, and disabling has to end both the fade and its timer.
  int index = button.CreateFlat(host_, {});
  SendElementMessage(index, host_, WM_MOUSEHOVER, 0, 0);
  ASSERT_EQ(button.AnimationCount(), 1u);
  button.Disabled(1);
  EXPECT_EQ(button.AnimationCount(), 0u);
  EXPECT_EQ(button.AnimationTimerId(), 0u);
}

// A solid PNG of one colour, saved by GDI+ itself.
ByteSet SolidPicture(Argb colour, int width = 20, int height = 12) {
  Bitmap bitmap;
  Graphics graphics;
  // If either creation fails, an empty ByteSet is returned.
  if (!bitmap.CreateBitmap(width, height) || !graphics.CreateFromImage(bitmap)) return {};
  graphics.Clear(colour);
  graphics.Delete();
  return bitmap.SaveImageToStream(kImageFormatPng);
}

// A second create of any style on a created button returns its index and changes nothing
// of its face.
TEST_F(ButtonFaces, ASecondCreateChangesNothing) {
  // Captureless lambdas convert to these function pointers, so each case names its first and its
  // second create.
  struct Case {
    const char* name;
    int (*first)(Button&, HWND);
    int (*second)(Button&, HWND);
  } cases[] = {
      {"image, then flat",
       [](Button& b, HWND h) {
         Button::Options o;
         o.text = "链接", o.width = 80, o.picture = SolidPicture(0xFFFF0000), o.highlight = false;
         return b.CreateImage(h, o);
       },
       [](Button& b, HWND h) { Button::Options o; o.text = "链接"; return b.CreateFlat(h, o); }},
      {"four-state, then four-state with other pictures",
       [](Button& b, HWND h) { Button::Options o; o.normal = SolidPicture(0xFFFF0000); return b.CreateFourState(h, o); },
       [](Button& b, HWND h) { Button::Options o; o.normal = SolidPicture(0xFF0000FF); return b.CreateFourState(h, o); }},
  };
  for (const auto& c : cases) {
    Button button;
    // The first create must return a positive index, and the second create must return that same
    // index again.
    int index = c.first(button, host_);
    ASSERT_GT(index, 0) << c.name;
    // The face is read with the same reason before and after the second create, so the two pixel
    // vectors are comparable.
    std::vector<BufferPixel> face = FaceFor(button, 9);
    EXPECT_EQ(c.second(button, host_), index) << c.name;
    EXPECT_EQ(FaceFor(button, 9), face) << c.name;
    // Each button is destroyed in its own case, so the next case starts without this element.
    button.Destroy();
  }
}

// A fade on a control that gets hidden ends with its timer, and a hidden control starts none:
// the routine timer count returns to where it started.
TEST_F(ButtonTest, AHiddenControlRunsNoFade) {
  struct Case {
    const char* name;
    bool hover_first;              // a fade runs before the control is hidden
    bool hide_parent;              // hidden through its parent, else by itself
    UINT after;                    // then this message reaches the hidden button (0: none)
  };
  const Case cases[] = {
      {"hidden during a fade", true, false, 0},
      {"parent hidden during a fade", true, true, 0},
      {"a leave on a hidden button", false, false, WM_MOUSELEAVE},
      {"a hover on a button hidden by its parent", false, true, WM_MOUSEHOVER},
  };
  for (const Case& c : cases) {
    Label parent;
    Label::Options panel;
    panel.width = 200, panel.height = 100;
    // Each case builds its own parent label and child button, so the cases share no controls.
    int parent_index = parent.Create(host_, panel);
    Button button;
    Button::Options options;
    options.parent = parent_index;
    int index = button.CreateFlat(host_, options);
    // Counted after both controls exist, so only timers started by the fade or by the later
    // message could change the count.
    int timers_before = RoutineTimerCount(host_);
    if (c.hover_first) {
      SendElementMessage(index, host_, WM_MOUSEHOVER, 0, 0);
      ASSERT_NE(button.AnimationTimerId(), 0u) << c.name;
    }
    // When the parent is hidden, Visible is never called on the button itself.
    if (c.hide_parent) parent.Visible(0);
    else button.Visible(0);
    if (c.after) SendElementMessage(index, host_, c.after, 0, 0);
    EXPECT_EQ(button.AnimationTimerId(), 0u) << c.name;
    EXPECT_EQ(button.AnimationCount(), 0u) << c.name;
    EXPECT_EQ(RoutineTimerCount(host_), timers_before) << c.name;
    button.Destroy();
    parent.Destroy();
  }
}

TEST_F(ButtonTest, AnEmptyTipTextCreatesNoTooltipWindow) {
  Button plain, tipped;
  Button::Options options;
  plain.CreateFlat(host_, options);
  EXPECT_FALSE(plain.GetTooltip().GetTipWindow());
  options.tip = "开始安装";
  options.x = 80, options.y = 40;
  int index = tipped.CreateFlat(host_, options);
  HWND tip = tipped.GetTooltip().GetTipWindow();
  ASSERT_TRUE(tip);
  RECT empty = tipped.GetTooltip().GetToolRect(index);
  EXPECT_TRUE(IsRectEmpty(&empty)) << "no tip until the button moved or was hovered";
  tipped.Left(90);
  RECT moved = tipped.GetTooltip().GetToolRect(index);
  // After Left(90) the rectangle spans the button's 60-pixel width, from 90 to 150, the same width
  // the first test checks for a flat button.
  EXPECT_EQ(moved.left, 90);
  EXPECT_EQ(moved.right, 150);
  EXPECT_EQ(tipped.GetTooltip().GetToolText(index), "开始安装");
  tipped.Destroy();
  EXPECT_FALSE(IsWindow(tip)) << "the tooltip window goes with the button";
}

}  // namespace
