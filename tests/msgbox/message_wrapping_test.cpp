// The message box's lines: broken by the rules of Chinese typesetting (no line starts with
// closing punctuation, none ends with an opening bracket, a number stays with its unit or
// its text), and measured as they are drawn, so a scrolling message reaches its last line at
// every display scale.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/page/terms_text.h"
#include "host_fixture.h"
#include "tests/msgbox/box_fixture.h"
#include "tests/support/later.h"
#include "ui/core/buffer_canvas.h"
#include "ui/msgbox/line_breaks.h"
#include "ui/msgbox/skin_message_box.h"

namespace {

constexpr UINT kDpiChanged = 0x02E0;

// A measure where a GBK character is as wide as its bytes: a Chinese character 2, ASCII 1.
int BytesWide(const Text& line) { return static_cast<int>(line.size()); }

TEST(LineBreaks, FollowTheRulesOfChineseTypesetting) {
  struct Case {
    const char* what;
    const char* text;
    int width;
    const char* lines;
  } cases[] = {
      {"a comma goes with the character before it", "一二三四，五六", 8, "一二三\n四，五六"},
      {"so does an enumeration comma", "一二三四、五六", 8, "一二三\n四、五六"},
      {"and a full stop and a closing bracket", "一二三（四）。五", 10, "一二三\n（四）。五"},
      {"an opening bracket goes with what it opens", "一二三《四五》", 8, "一二三\n《四五》"},
      {"an opening quote too", "一二三“四五”", 8, "一二三\n“四五”"},
      {"a number stays with its unit", "大小20.0 MB", 9, "大小\n20.0 MB"},
      {"a number stays with its text", "4 已有安装程序在运行", 10, "4 已有安装\n程序在运行"},
      {"Latin words break at blanks", "Hello world again", 12, "Hello world\nagain"},
      {"a path breaks after a backslash", "D:\\Program\\Quillon", 12, "D:\\Program\\\nQuillon"},
      {"a run no rule breaks is cut where it must be", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"lines that fit stay as they are", "一二\n三四", 100, "一二\n三四"},
      {"a blank at a break goes", "一二 三四", 4, "一二\n三四"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BreakLines(c.text, c.width, BytesWide), Text(c.lines)) << c.what;
  }
}

std::vector<Text> LinesOf(const Text& text) {
  std::vector<Text> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Text FirstCharacter(const Text& line) { return line.substr(0, NextCharOffset(line, 0)); }
Text LastCharacter(const Text& line) { return line.substr(LastCharOffset(line)); }

// The rows of a label's text as the label draws it, whole, `width` units wide at `scale`:
// the last device row holding ink (black text), in units.
int DrawnTextBottom(const Label& label, const Text& text, int width, float scale) {
  Buffer buffer = Buffer::ForUnits(width, 3000, scale);
  {
    BufferCanvas canvas(buffer);
    if (!canvas.ready()) return -1;
    canvas.graphics().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    StringFormat format;
    format.CreateStringFormat(0);
    format.SetStringFormatAlign(Gdiplus::StringAlignmentNear);
    format.SetStringFormatLineAlign(Gdiplus::StringAlignmentNear);
    DrawControlText(canvas.graphics(), text, label.GetFont(), RectF{0, 0, static_cast<float>(width), 3000}, format);
  }
  int last = -1;
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x) {
      BufferPixel pixel = buffer.PixelAt(x, y);
      if ((pixel >> 24) > 200 && ((pixel >> 16) & 0xFF) < 80) last = y;
    }
  return last < 0 ? -1 : static_cast<int>(std::ceil((last + 1) / scale));
}

class MessageWrapping : public MessageBoxFixture {
 protected:
  void ScaleHost(int dpi) {
    RECT suggested = {};
    GetWindowRect(host_, &suggested);
    SendMessageA(host_, kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  }
};

// The terms on a 1024 x 768 screen at 100% and 150%: every line keeps the rules, and
// End, PageDown and the wheel scroll far enough that the whole drawn text shows. (At 150%
// they all stopped at "9、…全部内容。如": the text was measured at 100%, where it breaks into
// fewer lines than it is drawn in at 150%.)
class TermsAtAScale : public MessageWrapping, public ::testing::WithParamInterface<int> {};

TEST_P(TermsAtAScale, KeepTheRulesAndScrollToTheirLastLine) {
  const RECT screen = {0, 0, 1024, 768};
  SetWorkAreaOverride(&screen);
  {
    const int dpi = GetParam();
    ScaleHost(dpi);
    const float scale = dpi / 96.0f;
    bool checked = false;
    Later answer([&] {
      SkinMessageBox& box = pool_.At(1);
      HWND window = box.Handle();
      const Label& label = box.MessageLabelControl();
      EXPECT_EQ(ScaleOf(window), scale);
      const Text shown = label.Caption();
      for (const Text& line : LinesOf(shown)) {
        if (line.empty()) continue;
        EXPECT_FALSE(IsClosingPunctuation(FirstCharacter(line))) << dpi << " DPI, a line starts with closing punctuation";
        EXPECT_FALSE(IsOpeningBracket(LastCharacter(line))) << dpi << " DPI, a line ends with an opening bracket";
      }
      RECT area = label.GetLocalRect();
      const int width = area.right - area.left, height = area.bottom - area.top;
      const int bottom = DrawnTextBottom(label, shown, width, scale);
      ASSERT_GT(bottom, 0);
      if (bottom > height) {  // the terms scroll: every way down reaches the last line
        RECT r = label.GetHostRect();
        // The pointer over the text, in the window's device pixels, for the wheel.
        const int x = static_cast<int>((r.left + 20) * scale), y = static_cast<int>((r.top + 20) * scale);
        SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        const struct {
          const char* what;
          UINT message;
          WPARAM wparam;
        } ways[] = {{"End", WM_KEYDOWN, VK_END},
                    {"PageDown", WM_KEYDOWN, VK_NEXT},
                    {"Down", WM_KEYDOWN, VK_DOWN},
                    {"the wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))}};
        for (const auto& way : ways) {
          // From a line above the end: each way goes no further than the end it knows.
          SendMessageA(window, WM_KEYDOWN, VK_END, 1);
          SendMessageA(window, WM_KEYDOWN, VK_UP, 1);
          SendMessageA(window, way.message, way.wparam, way.message == WM_KEYDOWN ? 1 : 0);
          EXPECT_GE(box.MessageScroll() + height, bottom)
              << dpi << " DPI, " << way.what << ": the text's last " << bottom - box.MessageScroll() - height
              << " units stay below the label";
        }
      }
      checked = true;
      PostMessageA(window, WM_CLOSE, 0, 0);
    });
    MessageBoxOptions options;
    options.style = MB_ICONINFORMATION;
    options.title = "《免责声明与条款》";
    ShowMessageBox(host_, kTermsText, options);
    EXPECT_TRUE(checked) << dpi;
  }
  ScaleHost(96);
  SetWorkAreaOverride(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Dpi, TermsAtAScale, ::testing::Values(96, 144));

}  // namespace
