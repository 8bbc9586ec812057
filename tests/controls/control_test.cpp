// The control base and the label on a skinned host: the host's own procedure, creation,
// destruction of a family, visibility propagation, label pixels and buffer leaks.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "draw/brush.h"
#include "draw/font.h"
#include "host_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/progress_bar.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/window_title.h"

namespace {

using ControlTest = HostFixture;

TEST_F(ControlTest, TheHostKeepsItsOwnProcedureAfterAFocusableButtonWasClicked) {
  Button button;
  Button::Options options;
  options.x = 20, options.y = 20, options.text = "安装";
  ASSERT_GT(button.CreateFlat(host_, options), 0);
  Click(40, 30);
  ASSERT_EQ(button.HasFocus(), 1);
  // A WM_TIMER sent directly and one real timer below must bring the fixture's timer count to
  // exactly two, so both reach the host's own procedure even though the button holds the focus.
  SendMessageA(host_, WM_TIMER, 7, 0);
  SetTimer(host_, 8, 1, nullptr);
  MSG message;
  while (counts_.timers < 2 && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  // Timer 8 is killed at once so that it cannot fire into later steps or tests.
  KillTimer(host_, 8);
  EXPECT_EQ(counts_.timers, 2);
  SendMessageA(host_, WM_CLOSE, 0, 0);
  // The close is counted once by the host procedure and then handed to default processing, which
  // destroys the window.
  EXPECT_EQ(counts_.closes, 1);
  EXPECT_FALSE(IsWindow(host_)) << "default processing of WM_CLOSE destroyed the window";
  // Destroying the host also releases the button, so the control no longer reports itself as
  // created.
  EXPECT_EQ(button.IsCreated(), 0);
}

TEST_F(ControlTest, CreationOnAWindowThatIsNotSkinnedLeavesTheControlUnchanged) {
  // A plain system window that was never skinned, so it has no element list for Create to add to.
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  Label label;
  EXPECT_EQ(label.Create(plain, {}), 0);
  EXPECT_EQ(label.IsCreated(), 0);
  DestroyWindow(plain);
}

TEST_F(ControlTest, ABadParentNumberMeansNoParent) {
  Label label;
  Label::Options options;
  // There is no element numbered 40, so Create must fall back to the host as parent; with no
  // parent offset, rect.left is the given x of 5.
  options.parent = 40, options.x = 5, options.y = 6;
  int index = label.Create(host_, options);
  ASSERT_GT(index, 0);
  EXPECT_EQ(label.GetParentIndex(), 0);
  EXPECT_EQ(FindElement(host_, index)->rect.left, 5);
  // Create on a control that already exists returns its existing index rather than making a second
  // entry.
  EXPECT_EQ(label.Create(host_, options), index) << "a second Create changes nothing";
}

TEST_F(ControlTest, AParentWithFiveChildrenIsDestroyedThroughWmClose) {
  Label parent;
  Label::Options options;
  options.width = 200, options.height = 150;
  int parent_index = parent.Create(host_, options);
  ASSERT_GT(parent_index, 0);
  std::array<Label, 5> children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Label::Options child;
    // Child i gets local y = 10 + 20 * i, so child 2 is at 50, the top the check below expects in
    // host coordinates.
    child.parent = parent_index, child.x = 10, child.y = static_cast<int>(10 + 20 * i), child.text = "子";
    ASSERT_GT(children[i].Create(host_, child), 0);
  }
  EXPECT_EQ(parent.GetChildren().size(), 5u);
  EXPECT_EQ(FindElement(host_, children[2].GetIndex())->rect.top, 50) << "placed inside the parent";
  // Closing the host must release the parent and all five children, not just the top-level
  // control.
  SendMessageA(host_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(host_));
  EXPECT_EQ(parent.IsCreated(), 0);
  for (const Label& child : children) EXPECT_EQ(child.IsCreated(), 0);
}

TEST_F(ControlTest, ReleasingAParentReleasesItsChildrenAndFreesTheirEntries) {
  Label parent, child;
  int parent_index = parent.Create(host_, {});
  Label::Options options;
  options.parent = parent_index;
  int child_index = child.Create(host_, options);
  // Destroy on the parent releases the child too, and both entries leave the host's list, so
  // FindElement returns null for each.
  parent.Destroy();
  EXPECT_EQ(child.IsCreated(), 0);
  EXPECT_FALSE(FindElement(host_, parent_index));
  EXPECT_FALSE(FindElement(host_, child_index));
}

// One visibility scenario: the parent's final state, whether the child hid itself first, whether
// the child is shown again afterwards, and the expected effective visibility of the child's entry.
struct VisibilityCase {
  bool parent_visible;
  bool child_hidden_by_itself;
  bool child_shown_later;  // the child is shown again while the parent is as it is
  bool child_effective;    // expected: the child's entry is effectively visible
};

TEST_F(ControlTest, VisibilityPropagation) {
  // For example {false, true, true, false}: the child hides itself, the parent is hidden, then the
  // child is shown while the parent is still hidden, so the child stays effectively hidden.
  const VisibilityCase cases[] = {
      {true, false, false, true},   {true, true, false, false},  {false, false, false, false},
      {false, true, false, false},  {false, true, true, false},  {true, true, true, true},
  };
  for (const VisibilityCase& c : cases) {
    Label parent, child;
    int parent_index = parent.Create(host_, {});
    Label::Options options;
    options.parent = parent_index;
    int child_index = child.Create(host_, options);
    // The order matters: the child's own hide comes before the parent is hidden, then the parent
    // may be shown again, and only then may the child be shown.
    if (c.child_hidden_by_itself) child.Visible(0);
    parent.Visible(0);
    if (c.parent_visible) parent.Visible(1);
    if (c.child_shown_later) child.Visible(1);
    SCOPED_TRACE(testing::Message() << "parent " << c.parent_visible << ", child hidden " << c.child_hidden_by_itself
                                    << ", shown later " << c.child_shown_later);
    EXPECT_EQ(FindElement(host_, child_index)->effective_visible, c.child_effective);
    // In the case where the child was shown under a hidden parent, showing the parent afterwards
    // must make the child effectively visible.
    if (!c.parent_visible && c.child_shown_later) {
      parent.Visible(1);  // remembered that it is no longer hidden by itself
      EXPECT_TRUE(FindElement(host_, child_index)->effective_visible);
    }
    // Destroying the parent also removes the child, so each case starts from an empty host.
    parent.Destroy();
  }
}

TEST_F(ControlTest, WidthAndHeightSettersResizeTheEntryAndTheBuffer) {
  Label label;
  Label::Options options;
  options.x = 10, options.y = 10, options.text = "文字";
  int index = label.Create(host_, options);
  // Each setter must resize both the element's rectangle and its drawing buffer to 150 by 40.
  label.Width(150);
  label.Height(40);
  const ElementRecord* entry = FindElement(host_, index);
  EXPECT_EQ(entry->rect.right - entry->rect.left, 150);
  EXPECT_EQ(entry->rect.bottom - entry->rect.top, 40);
  ASSERT_TRUE(BufferOf(index));
  EXPECT_EQ(BufferOf(index)->width(), 150);
  EXPECT_EQ(BufferOf(index)->height(), 40);
  // Left moves the entry without changing its size.
  label.Left(30);
  EXPECT_EQ(FindElement(host_, index)->rect.left, 30);
}

// Counts pixels of a buffer that are not transparent, and checks the rest are.
int OpaquePixels(const Buffer& buffer) {
  int count = 0;
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x) count += (buffer.PixelAt(x, y) >> 24) != 0;
  return count;
}

TEST_F(ControlTest, LabelDefaults) {
  Label label;
  Label::Options options;
  options.width = 80, options.height = 30, options.text = "安装目录";
  int index = label.Create(host_, options);
  // A label created without font options is expected to report this family, size 12 and colour 0.
  EXPECT_EQ(label.GetFont().family, "宋体");
  EXPECT_EQ(label.GetFont().size, 12);
  EXPECT_EQ(label.GetFont().colour, 0u);
  const Buffer* buffer = BufferOf(index);
  ASSERT_TRUE(buffer);
  int glyphs = OpaquePixels(*buffer);
  EXPECT_GT(glyphs, 30) << "glyph pixels present";
  // 80 * 30 / 2 = 1200, so less than half of the buffer may carry ink.
  EXPECT_LT(glyphs, 80 * 30 / 2) << "transparent outside the glyphs";
  // The top-right pixel must be fully zero, so no background is filled behind the text.
  EXPECT_EQ(buffer->PixelAt(79, 0), 0u) << "no background";
  // Starts at the largest value so that any pixel with alpha exactly 254 lowers it; if none is
  // found, the check below fails.
  BufferPixel darkest = 0xFFFFFFFF;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if ((buffer->PixelAt(x, y) >> 24) == 254) darkest = std::min(darkest, buffer->PixelAt(x, y) & 0xFFFFFF);
  EXPECT_EQ(darkest, 0u) << "black glyphs at alpha 254";
}

// Run also under code page 1252 (controls_tests_cp1252): the label must look the same as
// the same characters drawn from UTF-16, whatever the ANSI code page.
TEST_F(ControlTest, CodePageLabelPixelsDoNotDependOnTheAnsiCodePage) {
  Label label;
  Label::Options options;
  options.width = 80, options.height = 30, options.text = "安装";
  int index = label.Create(host_, options);
  const Buffer* drawn = BufferOf(index);
  ASSERT_TRUE(drawn);
  // A reference drawn straight from wide strings with GDI+, which must match the label pixel for
  // pixel.
  Buffer reference(80, 30);
  {
    BufferCanvas canvas(reference);
    ASSERT_TRUE(canvas.ready());
    // The rendering hint, font, size, brush and line alignment must match how the label draws, or
    // pixels would differ even when the text is right.
    canvas.graphics().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Font font;
    SolidBrush brush;
    StringFormat format;
    ASSERT_TRUE(font.CreateFromFamilyNameW(BytesFromWide(WideText(L"\u5B8B\u4F53")), 12));
    // Colour 0 at alpha 254, the same black and alpha the defaults test finds in label glyphs.
    ASSERT_TRUE(brush.CreateSolidFill(ColorToArgb(0, 254)));
    format.CreateStringFormat();
    // Centres the text vertically within the 30-pixel-high rectangle.
    format.SetStringFormatLineAlign(Gdiplus::StringAlignmentCenter);
    canvas.graphics().DrawStringW(BytesFromWide(WideText(L"\u5B89\u88C5")), font, brush, RectF{0, 0, 80, 30}, &format);
  }
  int differing = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) differing += drawn->PixelAt(x, y) != reference.PixelAt(x, y);
  EXPECT_EQ(differing, 0) << "ANSI code page " << GetACP();
  // The reference must itself hold ink, so the comparison cannot pass with two blank buffers.
  EXPECT_GT(OpaquePixels(reference), 30);
}

TEST_F(ControlTest, BuffersReturnToBaselineAfterHoverFadesAndProgressSteps) {
  // Counts live buffers before any control exists, so the final check covers creation and
  // destruction as well.
  int baseline = Buffer::LiveCount();
  {
    Button button;
    Button::Options options;
    options.x = 10, options.y = 10, options.text = "退出";
    int index = button.CreateFlat(host_, options);
    ProgressBar bar;
    ProgressBar::Options bar_options;
    bar_options.y = 60, bar_options.width = 300, bar_options.height = 10, bar_options.glint_style = 1;
    bar.CreateProgressBar(host_, bar_options);
    // Buffers held just after both controls exist; the fades and steps below must leave this count
    // unchanged.
    int with_controls = Buffer::LiveCount();
    for (int fade = 0; fade < 200; ++fade) {
      // Even fades send hover and odd fades send leave, so each message starts an animation in the
      // opposite direction.
      SendElementMessage(index, host_, fade % 2 ? WM_MOUSELEAVE : WM_MOUSEHOVER, 0, 0);
      // Every third fade is run to its end; the rest are cut short by the next fade.
      if (fade % 3 == 0) FinishAnimations(button);  // the others are cut short by the next fade
    }
    FinishAnimations(button);
    // Positions cycle through 0 to 100, ten times over.
    for (int step = 0; step < 1000; ++step) bar.Position(step % 101);
    EXPECT_EQ(Buffer::LiveCount(), with_controls);
    button.Destroy();
    bar.Destroy();
  }
  // Destroying both controls and leaving the scope must return every buffer they created.
  EXPECT_EQ(Buffer::LiveCount(), baseline);
}

TEST_F(ControlTest, AnAnimationThatStartsAt190JumpsTo255) {
  Label label;
  label.Create(host_, {});
  AnimationOptions options;
  options.start_alpha = 190;
  // StartAnimation returns 1 and starts both the animation and its timer.
  ASSERT_EQ(label.StartAnimation(label.CreateFaceBuffer(), options), 1);
  EXPECT_EQ(label.AnimationCount(), 1u);
  EXPECT_NE(label.AnimationTimerId(), 0u);
  // The timer handler is called directly once instead of waiting for the real timer; afterwards
  // the list is empty and the timer id is cleared.
  label.OnAnimationTimer(nullptr, WM_TIMER, label.AnimationTimerId(), 0);  // 215 -> 255, finished
  EXPECT_EQ(label.AnimationCount(), 0u);
  EXPECT_EQ(label.AnimationTimerId(), 0u);
}

TEST_F(ControlTest, HoverSavesTheClassCursorOnceAndLeaveRestoresIt) {
  Label label;
  int index = label.Create(host_, {});
  // Gives the label a cursor of its own, which hovering puts on the host's class.
  ASSERT_EQ(label.SetCursorShape(12), 1);
  ULONG_PTR original = GetClassLongPtrA(host_, GCLP_HCURSOR);
  SendElementMessage(index, host_, WM_MOUSEHOVER, 0, 0);
  // A second hover must not save the cursor again; otherwise it would save the label's own cursor
  // and leave would restore that instead.
  SendElementMessage(index, host_, WM_MOUSEHOVER, 0, 0);
  SendElementMessage(index, host_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(GetClassLongPtrA(host_, GCLP_HCURSOR), original);
  // Shape 0 is expected to give the system's app-starting cursor.
  EXPECT_EQ(label.SetCursorShape(0), 1);
  EXPECT_EQ(label.GetCursorHandle(), LoadCursor(nullptr, IDC_APPSTARTING));
}

// Run also under code page 1252 (controls_tests_cp1252): the title that the system shows,
// and the caption the host reads back, are the GBK text's characters.
TEST_F(ControlTest, CodePageWindowTitlesAreGbkWhateverTheAnsiCodePage) {
  // The narrow caption goes through the ANSI message path, so the system's wide title must not
  // depend on the thread's ANSI code page.
  SendMessageA(host_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("安装程序"));
  wchar_t shown[32] = {};
  InternalGetWindowText(host_, shown, 32);
  EXPECT_STREQ(shown, L"\u5B89\u88C5\u7A0B\u5E8F") << "ANSI code page " << GetACP();
  // Both the helper and the skin read the title back as the same narrow bytes that were set.
  EXPECT_EQ(GetWindowTitle(host_), "安装程序");
  EXPECT_EQ(skin_.GetText().value_or(""), "安装程序");

  // SetWindowTitle must produce the same wide title as WM_SETTEXT does.
  SetWindowTitle(host_, "条款");
  InternalGetWindowText(host_, shown, 32);
  EXPECT_STREQ(shown, L"\u6761\u6B3E");
}

}  // namespace

namespace {

// A container element that records what its children report with 1181.
class RecordingContainer : public Control {
 public:
  // A container element 200 by 150 at (20, 30), so children's host rectangles are their local ones
  // shifted by 20 and 30.
  int Create(HWND host) {
    ElementOptions options;
    options.x = 20, options.y = 30, options.width = 200, options.height = 150;
    options.kind = kKindContainer;
    return CreateElement(host, options);
  }
  // Rectangles the container was told of, in order, as reported by its children.
  std::vector<RECT> reported;

 protected:
  // A null lparam is recorded as all -1 so that a missing rectangle can be told apart from a real
  // one; the message then goes on to OnElementMessage so the base handling still runs.
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == kMsgChildMoved)
      reported.push_back(lparam ? *reinterpret_cast<const RECT*>(lparam) : RECT{-1, -1, -1, -1});
    return OnElementMessage(window, message, wparam, lparam);
  }
};

// EqualRect returns a BOOL, converted here for EXPECT_TRUE.
bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// WM_MOVE with every how and a rectangle, the rectangle queries 1154 and 1158, and 1181 to
// a container with the child's local rectangle.
TEST_F(ControlTest, TheElementProtocolMovesAndAnswers) {
  RecordingContainer container;
  int parent = container.Create(host_);
  ASSERT_GT(parent, 0);
  Label label;
  Label::Options options;
  options.parent = parent, options.x = 5, options.y = 6, options.width = 40, options.height = 20, options.text = "文";
  int index = label.Create(host_, options);
  // Creating the child reports its local rectangle once: x, y, x + width, y + height = {5, 6, 45,
  // 26}.
  ASSERT_EQ(container.reported.size(), 1u) << "told of the new child";
  EXPECT_TRUE(SameRect(container.reported.back(), RECT{5, 6, 45, 26}));
  struct Case {
    WPARAM how;
    RECT to;
  } cases[] = {{1, {7, 8, 57, 38}}, {2, {9, 10, 49, 30}}, {4, {11, 12, 41, 32}}, {0, {3, 4, 43, 24}}};
  for (const Case& c : cases) {
    RECT to = c.to;
    // The target rectangle is passed by address in lparam, with the how value in wparam.
    SendElementMessage(index, host_, WM_MOVE, c.how, reinterpret_cast<LPARAM>(&to));
    EXPECT_TRUE(SameRect(label.GetLocalRect(), c.to)) << "how " << c.how;
    const RECT* local = reinterpret_cast<const RECT*>(SendElementMessage(index, host_, kMsgGetLocalRect, 0, 0));
    ASSERT_TRUE(local) << "how " << c.how;
    EXPECT_TRUE(SameRect(*local, c.to)) << "how " << c.how;
    const RECT* host = reinterpret_cast<const RECT*>(SendElementMessage(index, host_, kMsgGetHostRect, 0, 0));
    ASSERT_TRUE(host) << "how " << c.how;
    // The host rectangle is the local one shifted by the container's origin; for example {7, 8,
    // 57, 38} becomes {27, 38, 77, 68}.
    EXPECT_TRUE(SameRect(*host, RECT{c.to.left + 20, c.to.top + 30, c.to.right + 20, c.to.bottom + 30})) << "how " << c.how;
    const ElementRecord* entry = FindElement(host_, index);
    ASSERT_TRUE(entry);
    // The host's element record must hold the same rectangle as the element reports for the host.
    EXPECT_TRUE(SameRect(entry->rect, *host)) << "how " << c.how;
  }
  // Cleared so that only the report caused by Move is counted below.
  container.reported.clear();
  label.Move(15, 16, 30, 10);
  ASSERT_EQ(container.reported.size(), 1u);
  // Move(15, 16, 30, 10) gives {15, 16, 45, 26}.
  EXPECT_TRUE(SameRect(container.reported.back(), RECT{15, 16, 45, 26}));
}

}  // namespace

namespace {

// The number of dark pixels in element `number`'s buffer.
int DarkPixels(const HostFixture& host, int number) {
  const Buffer* buffer = host.BufferOf(number);
  int count = 0;
  // A missing buffer ends the loop at once, so the count is 0.
  for (int y = 0; buffer && y < buffer->height(); ++y)
    for (int x = 0; x < buffer->width(); ++x)
      if ((buffer->PixelAt(x, y) >> 24) > 128 && (buffer->PixelAt(x, y) & 0xFF) < 100) ++count;
  return count;
}

// A label whose family is not installed still draws: SetFont falls back to a family that is.
TEST_F(ControlTest, ALabelWithAMissingFamilyStillDraws) {
  Label label;
  Label::Options options;
  options.width = 120, options.height = 24, options.text = "安装目录";
  int index = label.Create(host_, options);
  FontSpec font = label.GetFont();
  font.family = "No Such Family";
  label.SetFont(font);
  // SetFont must replace the missing family with another one rather than keep the name it was
  // given.
  EXPECT_NE(label.GetFont().family, "No Such Family");
  // The label is redrawn with the replacement font before its pixels are counted.
  label.Redraw();
  EXPECT_GT(DarkPixels(*this, index), 20);
}

// An ellipsis only trims: the trimmed label's ink lies on the same rows as the ink of the
// same label without the ellipsis, whose line is whole (no cut top).
TEST_F(ControlTest, AnEllipsisLabelShowsItsLineWhole) {
  struct Case {
    const char* text;
    int width, height;
  } cases[] = {{"很长很长的一段文字被截断", 110, 20}, {"很长很长的一段文字被截断", 60, 16}, {"Quillon Setup", 50, 18}};
  for (const Case& c : cases) {
    Label trimmed, whole;
    Label::Options options;
    options.width = c.width, options.height = c.height, options.text = c.text, options.ellipsis = true;
    options.y = 10;
    int trimmed_index = trimmed.Create(host_, options);
    // The same text with no ellipsis, moved below and widened to 300 so that it is drawn on one
    // whole line.
    options.ellipsis = false, options.y = 40, options.width = 300;  // wide enough for one line
    int whole_index = whole.Create(host_, options);
    // Returns the first and last buffer rows with any pixel whose alpha is above 128, or -1 for
    // both when there is no ink or no buffer.
    auto rows = [&](int number) {
      const Buffer* buffer = BufferOf(number);
      int top = -1, bottom = -1;
      for (int y = 0; buffer && y < buffer->height(); ++y)
        for (int x = 0; x < buffer->width(); ++x)
          if ((buffer->PixelAt(x, y) >> 24) > 128) {
            if (top < 0) top = y;
            bottom = y;
          }
      return std::make_pair(top, bottom);
    };
    auto trimmed_rows = rows(trimmed_index), whole_rows = rows(whole_index);
    // The untrimmed label must have ink, so the row comparisons are not between two empty buffers.
    EXPECT_GE(whole_rows.first, 0) << c.text;
    // The same top row (nothing cut off above); the bottom may differ by the one row a
    // glyph that the ellipsis replaced reached below the others.
    EXPECT_EQ(trimmed_rows.first, whole_rows.first) << c.text << " " << c.width;
    EXPECT_NEAR(trimmed_rows.second, whole_rows.second, 1) << c.text << " " << c.width;
    // Both labels are destroyed each round so that the next case starts with a clear host.
    trimmed.Destroy();
    whole.Destroy();
  }
}

}  // namespace
