// The skinned message box: its layouts and results, its size and place, its countdown and
// check state, nesting through the pool, and modality. Boxes are answered from a thread
// timer that runs inside the box's modal loop, with the mouse messages the system sends.
#include <gtest/gtest.h>

#include "app/page/terms_text.h"

#include <functional>

#include "host_fixture.h"
#include "tests/msgbox/box_fixture.h"
#include "tests/support/later.h"
#include "ui/msgbox/skin_message_box.h"

namespace {

TEST(MessageBoxTables, ButtonsAndResultsFollowTheStyleWord) {
  struct Case {
    int style;
    std::vector<Text> captions;
    std::vector<int> results;
  } cases[] = {
      {0, {"确定"}, {kBoxOk}},
      {MB_OKCANCEL, {"确定", "取消"}, {kBoxOk, kBoxCancel}},
      {MB_ABORTRETRYIGNORE, {"放弃", "重试", "忽略"}, {kBoxAbort, kBoxRetry, kBoxIgnore}},
      {MB_YESNOCANCEL, {"取消", "是", "否"}, {kBoxCancel, kBoxYes, kBoxNo}},
      {MB_YESNO, {"是", "否"}, {kBoxYes, kBoxNo}},
      {MB_RETRYCANCEL, {"重试", "取消"}, {kBoxRetry, kBoxCancel}},
      {MB_YESNO | MB_ICONINFORMATION, {"是", "否"}, {kBoxYes, kBoxNo}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonCaptions(c.style), c.captions) << c.style;
    for (std::size_t i = 0; i < c.results.size(); ++i)
      EXPECT_EQ(ButtonResult(c.style, static_cast<int>(i) + 1), c.results[i]) << c.style << " button " << i + 1;
  }
}

TEST(MessageBoxTables, IconsAndSounds) {
  struct Case {
    int style, cell;
    UINT sound;
  } cases[] = {{0, 0, MB_ICONASTERISK},
               {MB_ICONINFORMATION, 2, MB_ICONASTERISK},
               {MB_ICONEXCLAMATION, 3, MB_ICONEXCLAMATION},
               {MB_ICONHAND, 3, MB_ICONEXCLAMATION},
               {MB_ICONQUESTION, 1, MB_ICONEXCLAMATION}};
  for (const Case& c : cases) {
    EXPECT_EQ(IconOf(c.style).cell, c.cell) << c.style;
    EXPECT_EQ(IconOf(c.style).sound, c.sound) << c.style;
  }
}

TEST(MessageBoxText, LinesBlankLinesAndIndentsSurviveTheDrawing) {
  const Text space = "\xA1\xA1";  // the ideographic space
  struct Case {
    Text given, shown;
  } cases[] = {
      {"1、甲\r\n\r\n    2、乙", "1、甲\n" + space + "\n" + space + space + "2、乙"},
      {"a\rb\nc", "a\nb\nc"},
      {"  x  y ", space + "x  y "},
      {"\r\n", "\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageDisplayText(c.given), c.shown) << c.given;
}

BoxTexts Texts(const Text& message) {
  BoxTexts texts;
  texts.message = message;
  texts.message_font.size = 14;
  return texts;
}

TEST(MessageBoxLayout, AShortMessageGivesTheSmallestBox) {
  EXPECT_EQ(MeasureTextWidth("", FontSpec()), 1);
  RECT work = {0, 0, 1024, 768};
  BoxGeometry box = LayOutBox(Texts("好"), work, work);
  EXPECT_EQ(box.width, 321);
  EXPECT_EQ(box.height, 150);
  EXPECT_EQ(box.x, (1024 - 321) / 2);
  EXPECT_TRUE(box.text_fits);
}

Text LongText() {
  Text text;
  for (int clause = 1; clause <= 9; ++clause)
    text += "    " + std::to_string(clause) + "、本软件按现状提供，制作者不对任何直接或间接的损失承担责任，请从官方渠道获取本软件。"
            "安装即表示您已阅读、理解并同意本条款的全部内容。\n\n";
  return text;
}

TEST(MessageBoxLayout, ALongTextStaysInsideTheWorkArea) {
  struct Case {
    RECT work, reference;
  } cases[] = {
      {{0, 0, 1024, 768}, {50, 50, 403, 337}},     // the installer's window
      {{0, 0, 640, 360}, {0, 0, 640, 360}},        // a small screen: the text is cut
      {{100, 40, 900, 700}, {-400, -300, -50, -10}},  // a parent off the work area
  };
  for (const Case& c : cases) {
    BoxGeometry box = LayOutBox(Texts(LongText()), c.reference, c.work);
    EXPECT_GE(box.x, c.work.left);
    EXPECT_GE(box.y, c.work.top);
    EXPECT_LE(box.x + box.width, c.work.right);
    EXPECT_LE(box.y + box.height, c.work.bottom);
    EXPECT_GE(box.height, 150);
  }
  // On a screen of the usual size the box grows wider rather than cutting the text.
  BoxGeometry roomy = LayOutBox(Texts(LongText()), {0, 0, 1024, 600}, {0, 0, 1024, 600});
  EXPECT_TRUE(roomy.text_fits);
}

TEST(MessageBoxLayout, TextIsMeasuredWithTheFamilyItIsDrawnWith) {
  // A family that does not exist is measured as the fallback the label draws with, not as
  // nothing: a missing family never makes a box too small for its text.
  FontSpec missing;
  missing.family = "没有这种字体";
  missing.size = 14;
  EXPECT_GT(MeasureTextWidth("免责声明与条款", missing), 60);
}

class MessageBoxTest : public MessageBoxFixture {
 protected:
  // Clicks button `number` (1..3 of `count`) of the open box `box`.
  static void ClickButton(SkinMessageBox& box, int number, int count) {
    RECT rect;
    GetWindowRect(box.Handle(), &rect);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    int bar_width = w - 2;
    int x = 1 + bar_width - (count - number + 1) * 80 - 10 - 2 * (count - number) + 40;
    int y = h - 40 + (39 - 30) + 12;
    ClickAt(box.Handle(), x, y);
  }
  static void ClickAt(HWND window, int x, int y) {
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  MessageBoxPool pool_;
  UINT_PTR watchdog_ = 0;
};

TEST_F(MessageBoxTest, EveryButtonReturnsTheCodeOfItsCaption) {
  struct Case {
    int style, button, count, result;
  } cases[] = {{MB_ICONINFORMATION, 1, 1, kBoxOk}, {MB_OKCANCEL, 2, 2, kBoxCancel}, {MB_YESNO, 2, 2, kBoxNo},
               {MB_YESNOCANCEL, 1, 3, kBoxCancel}, {MB_YESNOCANCEL, 3, 3, kBoxNo}, {MB_ABORTRETRYIGNORE, 2, 3, kBoxRetry}};
  for (const Case& c : cases) {
    bool page_disabled = false;
    Later answer([&] {
      page_disabled = !IsWindowEnabled(host_);
      ClickButton(pool_.At(1), c.button, c.count);
    });
    MessageBoxOptions options;
    options.style = c.style;
    EXPECT_EQ(ShowMessageBox(host_, "请选择安装目录！", options), c.result) << c.style << " " << c.button;
    EXPECT_TRUE(page_disabled) << "the box is modal";
    EXPECT_TRUE(IsWindowEnabled(host_));
    EXPECT_FALSE(pool_.At(1).IsBusy());
  }
  EXPECT_EQ(pool_.Count(), 1);
}

TEST_F(MessageBoxTest, TheCloseButtonReturnsMinusOne) {
  Later answer([&] {
    RECT rect;
    GetWindowRect(pool_.At(1).Handle(), &rect);
    ClickAt(pool_.At(1).Handle(), rect.right - rect.left - 24, 11);
  });
  EXPECT_EQ(ShowMessageBox(host_, "关闭", {}), kBoxClosed);
}

TEST_F(MessageBoxTest, ACountdownShowsItsSecondsAndClosesWithMinusOne) {
  Text first_title;
  Later look([&] {
    char title[128] = {};
    GetWindowTextA(pool_.At(1).Handle(), title, sizeof(title));
    first_title = title;
  });
  MessageBoxOptions options;
  options.title = "提示";
  options.countdown = 2;
  options.show_check = true;
  options.check_text = "不再提示";
  options.checked = true;
  int check_state = -5;
  options.check_state = &check_state;
  EXPECT_EQ(ShowMessageBox(host_, "倒计时", options), kBoxClosed);
  EXPECT_EQ(first_title, "提示【倒计时：2】");
  EXPECT_EQ(check_state, 1);
  EXPECT_FALSE(pool_.At(1).IsBusy());
  // A tick that arrives after the box has closed finds nothing to do.
  pool_.At(1).OnCountdownTick();
  EXPECT_FALSE(pool_.At(1).IsBusy());
}

TEST_F(MessageBoxTest, ABoxOpenedFromAnOpenBoxJoinsThePoolAndMovesNothing) {
  int inner_result = 99;
  HWND outer_window = nullptr;
  SkinMessageBox* outer_box = nullptr;
  Later nest([&] {
    outer_box = &pool_.At(1);
    outer_window = outer_box->Handle();
    MessageBoxOptions inner;
    inner.countdown = 1;
    inner_result = ShowMessageBox(outer_window, "里面", inner);
    EXPECT_EQ(pool_.Count(), 2);
    EXPECT_EQ(&pool_.At(1), outer_box);  // the open box kept its place
    EXPECT_EQ(pool_.At(1).Handle(), outer_window);
    EXPECT_TRUE(pool_.At(1).IsBusy());
    ClickButton(pool_.At(1), 1, 1);
  });
  EXPECT_EQ(ShowMessageBox(host_, "外面", {}), kBoxOk);
  EXPECT_EQ(inner_result, kBoxClosed);
  EXPECT_EQ(pool_.FindFree(), 1);
}

// The terms on a 640 x 480 work area: the box fills the height, its text scrolls beside the
// toolkit's scroll bar, and the wheel, PageDown, End and Home move it; the last clause can be
// brought into view, and "确定" still answers.
TEST_F(MessageBoxTest, TheTermsScrollOnASmallScreen) {
  const RECT small = {0, 0, 640, 480};
  SetWorkAreaOverride(&small);
  struct Step {
    const char* what;
    void (*act)(HWND box, const Label& label);
    bool (*expected)(int before, int now, int max);  // the scroll after the step
  };
  const Step steps[] = {
      {"the wheel towards the user over the text",
       [](HWND box, const Label& label) {
         RECT r = label.GetHostRect();
         SendMessageA(box, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 20, r.top + 20));
         SendMessageA(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
       },
       [](int before, int now, int max) { return now > before && now < max; }},
      {"PageDown", [](HWND box, const Label&) { SendMessageA(box, WM_KEYDOWN, VK_NEXT, 1); },
       [](int before, int now, int max) { return now == max || now >= before + 100; }},
      {"End", [](HWND box, const Label&) { SendMessageA(box, WM_KEYDOWN, VK_END, 1); },
       [](int, int now, int max) { return now == max; }},
      {"Home", [](HWND box, const Label&) { SendMessageA(box, WM_KEYDOWN, VK_HOME, 1); },
       [](int, int now, int) { return now == 0; }},
      {"End again", [](HWND box, const Label&) { SendMessageA(box, WM_KEYDOWN, VK_END, 1); },
       [](int, int now, int max) { return now == max; }},
  };
  bool checked = false;
  Later answer([&] {
    SkinMessageBox& box = pool_.At(1);
    HWND window = box.Handle();
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_LE(rect.bottom - rect.top, 480) << "the box stays inside the work area";
    const Label& label = box.MessageLabelControl();
    const int max = box.MessageScrollMax();
    ASSERT_GT(max, 0) << "the terms do not fit: they scroll";
    ASSERT_TRUE(box.MessageScrollBar().IsCreated());
    EXPECT_EQ(box.MessageScroll(), 0) << "the text starts at its beginning";
    for (const Step& step : steps) {
      int before = box.MessageScroll();
      step.act(window, label);
      int now = box.MessageScroll();
      EXPECT_TRUE(step.expected(before, now, max)) << step.what << ": from " << before << " to " << now << " of " << max;
      EXPECT_EQ(box.MessageScrollBar().ScrollPos(), now) << step.what << ": the bar follows";
    }
    // At the end the whole text lies above the label's bottom: the last clause is in view.
    RECT area = label.GetLocalRect();
    const int text_height = MeasureTextBlock(MessageDisplayText(kTermsText), label.GetFont(), area.right - area.left).height;
    EXPECT_LE(text_height - box.MessageScroll(), area.bottom - area.top);
    // ... and drawn: the label's lowest rows carry ink.
    const ElementRecord* entry = FindElement(window, label.GetIndex());
    ASSERT_TRUE(entry && entry->buffer);
    int lowest_ink = -1;
    for (int y = 0; y < entry->buffer.height(); ++y)
      for (int x = 0; x < entry->buffer.width(); ++x)
        if ((entry->buffer.PixelAt(x, y) >> 24) > 128) lowest_ink = y;
    EXPECT_GT(lowest_ink, entry->buffer.height() - 60);
    checked = true;
    ClickButton(box, 1, 1);  // "确定", on the bar at the bottom
  });
  MessageBoxOptions options;
  options.style = MB_ICONINFORMATION;
  options.title = "《免责声明与条款》";
  int result = ShowMessageBox(host_, kTermsText, options);
  SetWorkAreaOverride(nullptr);
  EXPECT_TRUE(checked);
  EXPECT_EQ(result, kBoxOk);
}

}  // namespace
