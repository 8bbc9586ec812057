// The edit box on a real skinned host: GBK input from the keyboard and the input method,
// keys, selection, the clipboard, the modes, the single-line view, multi-line rows and
// scrolling, the composition window and the timers.
#include <gtest/gtest.h>
#include <windows.h>

#include <imm.h>

#include <cstring>
#include <vector>

#include "draw/image.h"
#include "draw/state_image.h"
#include "host_fixture.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/text_clipboard.h"

namespace {

// Two-byte GBK characters used as fixtures throughout this file.
const Text kZhong = "\xD6\xD0";  // 中
// Its trail byte 0x40 is below 0x80, so code that handled bytes one at a time would treat it as a
// separate single-byte character.
const Text kKao = "\x81\x40";    // 丂

// Runs messages until `done` or two seconds have passed.
template <class Done>
void PumpUntil(Done done) {
  const DWORD start = GetTickCount();
  // The unsigned subtraction of tick counts stays correct across GetTickCount wrapping; the loop
  // gives up after 2000 ms even if `done` never holds.
  while (!done() && GetTickCount() - start < 2000) {
    // Waits at most 10 ms for input, so the condition is checked often even while the queue is
    // empty.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // TranslateMessage is needed so that key messages from SendInput become WM_CHAR, as they
      // would for real typing.
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  PumpUntil([&] { return GetTickCount() - start >= milliseconds; });
}

class EditBoxTest : public HostFixture {
 public:
  EditBox::Options Single(const Text& text = "", int mode = 0) {
    EditBox::Options options;
    // A single-line box 200 by 26 at (10, 10); clicks in the tests use these coordinates.
    options.x = 10, options.y = 10, options.width = 200, options.height = 26;
    options.text = text;
    options.input_mode = mode;
    return options;
  }
  // A box created and given the keyboard focus.
  int Focused(EditBox& box, const EditBox::Options& options) {
    const int index = box.Create(host_, options);
    EXPECT_GT(index, 0);
    // SetFocusElement gives the box the focus inside the skin, so keys sent to the host reach it.
    EXPECT_EQ(skin_.SetFocusElement(index), 1);
    return index;
  }
  // A key pressed with modifiers held, as the thread's key state shows them.
  void Key(UINT key, bool ctrl = false, bool shift = false) {
    BYTE state[256] = {};
    // The current key state is saved so it can be put back after the key, leaving no modifier held
    // for later steps.
    GetKeyboardState(state);
    BYTE held[256];
    std::memcpy(held, state, sizeof held);
    // 0x80 is the down bit that GetKeyState and GetKeyboardState report.
    held[VK_CONTROL] = ctrl ? 0x80 : 0;
    held[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(held);
    // Both messages are sent, not posted, so the box has acted on the key before Key returns.
    SendMessageA(host_, WM_KEYDOWN, key, 1);
    // 0xC0000001 is a repeat count of 1 with the previous-state and transition bits set, as in a
    // key-up message.
    SendMessageA(host_, WM_KEYUP, key, 0xC0000001);
    SetKeyboardState(state);
  }
  // Repeat count 1 and scan code 1; the character arrives synchronously.
  void Char(unsigned code) { SendMessageA(host_, WM_CHAR, code, 1 | (1u << 16)); }
  // Input-method characters are batched: wait for the batch.
  void ImeChar(EditBox& box, unsigned code) {
    // Posted, not sent, so it goes through the message loop and the box's batching timer like real
    // input-method output.
    PostMessageA(host_, WM_IME_CHAR, code, 1);
    // Done when no batch timer is pending and no message posted to the host is left waiting.
    PumpUntil([&] { return box.PendingTimer() == 0 && !Waiting(); });
  }
  // A message posted to the host is still waiting.
  bool Waiting() const {
    MSG message;
    // PM_NOREMOVE only peeks, so the waiting message stays in the queue for the pump.
    return PeekMessageA(&message, host_, 0, 0, PM_NOREMOVE) != FALSE;
  }
  static Text ClipboardBytes() { return GetClipboardText(nullptr); }
};

TEST_F(EditBoxTest, GbkInputFromEveryPath) {
  // A shown, foreground window, so SendInput reaches it.
  ShowWindow(host_, SW_SHOW);
  SetForegroundWindow(host_);
  SetFocus(host_);
  EditBox box;
  Focused(box, Single());
  struct Case {
    const char* what;
    // Produces the input for a case through one input path; `bytes` is the GBK content expected
    // afterwards.
    void (*type)(EditBoxTest&, EditBox&);
    Text bytes;
  } cases[] = {
      {"ASCII typed",
       [](EditBoxTest&, EditBox&) {
         INPUT keys[4] = {};
         for (int i = 0; i < 4; ++i) {
           keys[i].type = INPUT_KEYBOARD;
           // A down and up for A, then for B, with no Shift held, so the expected text is lower
           // case.
           keys[i].ki.wVk = i < 2 ? 'A' : 'B';
           keys[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
         }
         SendInput(4, keys, sizeof(INPUT));
       },
       "ab"},
      {"中 typed as a Unicode key",
       [](EditBoxTest&, EditBox&) {
         INPUT keys[2] = {};
         for (int i = 0; i < 2; ++i) {
           keys[i].type = INPUT_KEYBOARD;
           // With KEYEVENTF_UNICODE, wScan carries the UTF-16 code of 中, which the box must store
           // as its GBK bytes.
           keys[i].ki.wScan = 0x4E2D;
           keys[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
         }
         SendInput(2, keys, sizeof(INPUT));
       },
       kZhong},
      {"中 from the input method", [](EditBoxTest& t, EditBox& b) { t.ImeChar(b, 0xD6D0); }, kZhong},
      {"丂 from the input method", [](EditBoxTest& t, EditBox& b) { t.ImeChar(b, 0x8140); }, kKao},
      {"丂 as two WM_CHARs",
       [](EditBoxTest& t, EditBox&) {
         t.Char(0x81);
         t.Char(0x40);
       },
       kKao},
      {"a NUL from the input method", [](EditBoxTest& t, EditBox& b) { t.ImeChar(b, 0); }, ""},
  };
  for (const Case& c : cases) {
    box.SetContent("");
    c.type(*this, box);
    // Waits until enough bytes arrived and the batch timer is idle, or the pump's two-second
    // limit.
    PumpUntil([&] { return box.Content().size() >= c.bytes.size() && box.PendingTimer() == 0; });
    Pump(150);  // anything duplicated would arrive now
    EXPECT_EQ(box.Content(), c.bytes) << c.what;
    // The caret ends after the inserted bytes.
    EXPECT_EQ(box.Model().Caret(), c.bytes.size()) << c.what;
    EXPECT_EQ(box.Content().find('\0'), Text::npos) << c.what;
  }
}

// Also run with an ANSI code page of 1252 (the *CodePage* tests of the cp1252 run).
TEST_F(EditBoxTest, AnyCodePageStoresGbk) {
  EditBox box;
  Focused(box, Single());
  // The cp1252 run converts each typed character from the ANSI code page to GBK; any other run is
  // expected to be the GBK code page 936.
  if (GetACP() == 1252) {
    Char(0xE9);  // é in code page 1252
    EXPECT_EQ(box.Content(), "\xA8\xA6") << "é in GBK";
    // A byte with no character in code page 1252 is dropped rather than stored.
    Char(0x81);  // no character in code page 1252
    EXPECT_EQ(box.Content(), "\xA8\xA6");
  } else {
    EXPECT_EQ(GetACP(), 936u);
    Char(0xD6);
    Char(0xD0);
    EXPECT_EQ(box.Content(), kZhong);
  }
  box.SetContent("");
  PutClipboardText(host_, "a" + kZhong);
  // Ctrl+V pastes the clipboard's GBK bytes whatever the ANSI code page.
  Key('V', true);
  EXPECT_EQ(box.Content(), "a" + kZhong) << "pasted";
}

TEST_F(EditBoxTest, NavigationAndDeletionKeys) {
  EditBox box;
  Focused(box, Single("a" + kZhong + kKao + "b"));  // 61 D6 D0 81 40 62
  Key(VK_END);
  struct Case {
    UINT key;
    Text text;
    std::size_t caret;
  } cases[] = {
      {VK_LEFT, "a" + kZhong + kKao + "b", 5},  {VK_LEFT, "a" + kZhong + kKao + "b", 3},
      {VK_LEFT, "a" + kZhong + kKao + "b", 1},  {VK_LEFT, "a" + kZhong + kKao + "b", 0},
      {VK_LEFT, "a" + kZhong + kKao + "b", 0},  {VK_BACK, "a" + kZhong + kKao + "b", 0},
      {VK_RIGHT, "a" + kZhong + kKao + "b", 1}, {VK_RIGHT, "a" + kZhong + kKao + "b", 3},
      {VK_END, "a" + kZhong + kKao + "b", 6},   {VK_DELETE, "a" + kZhong + kKao + "b", 6},
      {VK_RIGHT, "a" + kZhong + kKao + "b", 6}, {VK_BACK, "a" + kZhong + kKao, 5},
      {VK_BACK, "a" + kZhong, 3},               {VK_HOME, "a" + kZhong, 0},
      {VK_DELETE, kZhong, 0},                   {VK_DELETE, "", 0},
  };
  int step = 0;
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(box.Content(), c.text) << "step " << step;
    EXPECT_EQ(box.Model().Caret(), c.caret) << "step " << step;
    ++step;
  }
}

// An input-method character still waiting for its batch goes in before a typed character,
// a key or a click acts: the text and the caret are as if it had been inserted at once.
TEST_F(EditBoxTest, InputMethodTextGoesInBeforeWhatFollowsIt) {
  struct Case {
    const char* what;
    void (*then)(EditBoxTest&);
    Text text;
    std::size_t caret;
  } cases[] = {
      {"a typed character", [](EditBoxTest& t) { t.Char('a'); }, "x" + kZhong + "a", 4},
      {"Backspace", [](EditBoxTest& t) { t.Key(VK_BACK); }, "x", 1},
      {"Left", [](EditBoxTest& t) { t.Key(VK_LEFT); }, "x" + kZhong, 1},
      {"a click at the start", [](EditBoxTest& t) { t.Click(12, 20); }, "x" + kZhong, 0},
  };
  for (const auto& c : cases) {
    EditBox box;
    Focused(box, Single("x"));
    Key(VK_END);
    // Sent synchronously, but the input-method character only enters a batch, so the content is
    // still "x".
    SendMessageA(host_, WM_IME_CHAR, 0xD6D0, 1);  // 中, batched
    ASSERT_EQ(box.Content(), "x") << c.what << ": the character waits for its batch";
    c.then(*this);
    EXPECT_EQ(box.Content(), c.text) << c.what;
    EXPECT_EQ(box.Model().Caret(), c.caret) << c.what;
    // Once the batch time has passed, nothing more may be inserted, so the character is not
    // inserted twice.
    PumpUntil([&] { return box.PendingTimer() == 0; });
    EXPECT_EQ(box.Content(), c.text) << c.what << ", after the batch time";
    box.Destroy();
  }
}

// Ctrl+Home and Ctrl+End are Home and End in a single-line box.
TEST_F(EditBoxTest, CtrlHomeAndCtrlEndInASingleLineBox) {
  EditBox box;
  Focused(box, Single("abc"));
  Key(VK_END);
  // Key(VK_HOME, true) holds Control for the key.
  Key(VK_HOME, true);
  EXPECT_EQ(box.Model().Caret(), 0u);
  Key(VK_END, true);
  EXPECT_EQ(box.Model().Caret(), 3u);
}

// A see-through 24 x 24 frame picture whose only marks are the guide lines on row 1 and
// column 1: the frame draws nothing over the background.
ByteSet ClearFramePicture() {
  Bitmap bitmap;
  // Returns an empty byte set if the bitmap cannot be made, which makes the Load check below fail.
  if (!bitmap.CreateBitmap(24, 24)) return {};
  for (int at : {11, 13}) {
    // Sets the four marks at positions 11 and 13 along row 1 and along column 1.
    bitmap.BitmapSetPixel(at, 1, 0xFFFF00FF);
    bitmap.BitmapSetPixel(1, at, 0xFFFF00FF);
  }
  return bitmap.SaveImageToStream(kImageFormatPng);
}

// With a rounded skin the background is filled inside the rounded interior only: its
// corners stay clear, its edges and middle are filled.
TEST_F(EditBoxTest, ARoundedSkinClipsTheBackground) {
  StateImage skin;
  ASSERT_TRUE(skin.Load(ClearFramePicture(), std::nullopt, std::nullopt, std::nullopt, 10, 3));
  EditBox box;
  EditBox::Options options = Single();
  options.width = 120, options.height = 40, options.skin = &skin;
  options.back_colour = 0x0000FF, options.back_alpha = 255;
  const int index = box.Create(host_, options);
  ASSERT_TRUE(BufferOf(index));
  // A pixel counts as filled when its alpha is above 200.
  auto filled = [&](int x, int y) { return (PixelOf(index, x, y) >> 24) > 200; };
  EXPECT_FALSE(filled(2, 2)) << "top-left corner";
  EXPECT_FALSE(filled(116, 2)) << "top-right corner";
  EXPECT_FALSE(filled(2, 36)) << "bottom-left corner";
  EXPECT_TRUE(filled(60, 3)) << "top edge";
  EXPECT_TRUE(filled(3, 20)) << "left edge";
  EXPECT_TRUE(filled(60, 20)) << "middle";
  EXPECT_FALSE(filled(60, 0)) << "outside the interior";
}

TEST_F(EditBoxTest, SelectionAndClipboard) {
  EditBox box;
  const int index = Focused(box, Single("ab" + kZhong));
  // A drag from the left edge to the right edge selects everything.
  Press(12, 20);
  MoveTo(205, 20);
  Release(205, 20);
  EXPECT_EQ(box.GetSelectedText(), "ab" + kZhong);
  Press(12, 20);
  MoveTo(205, 20);
  // Dragging back to where the drag started must leave no selection, not an empty one at the end.
  MoveTo(12, 20);  // dragged back to the anchor: nothing left selected
  Release(12, 20);
  EXPECT_FALSE(box.Model().HasSelection());
  Key(VK_END);
  // Shift+Left twice from the end selects 中 and then b.
  Key(VK_LEFT, false, true);
  Key(VK_LEFT, false, true);
  EXPECT_EQ(box.GetSelectedText(), "b" + kZhong) << "Shift+Left twice";
  Key('C', true);
  EXPECT_EQ(ClipboardBytes(), "b" + kZhong);
  ASSERT_TRUE(OpenClipboard(host_));
  // The clipboard also offers the copy as UTF-16 text, which must hold the same two characters.
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(wide)), L"b\x4E2D");
  GlobalUnlock(wide);
  CloseClipboard();
  Key('A', true);
  EXPECT_EQ(box.GetSelectedText(), "ab" + kZhong);
  // Ctrl+A then Ctrl+X cuts everything and leaves the copied bytes on the clipboard.
  Key('X', true);
  EXPECT_EQ(box.Content(), "");
  EXPECT_EQ(ClipboardBytes(), "ab" + kZhong);

  PutClipboardText(host_, "x\r\ny");
  Key('V', true);
  // The line break is removed and the text on both sides is kept.
  EXPECT_EQ(box.Content(), "xy") << "a single-line box drops the line break";
  ASSERT_TRUE(OpenClipboard(host_));
  EmptyClipboard();
  // Four bytes, the last being the terminating zero, so the text ends with a lead byte that has no
  // trail byte.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "cd\xD6", 4);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  Key('V', true);
  // The caret was after "xy" from the last paste, so the new text is added after it.
  EXPECT_EQ(box.Content(), "xycd") << "the lone lead byte at the end is dropped";
  EXPECT_EQ(index, box.GetIndex());

  EditBox multi;
  EditBox::Options options = Single();
  options.y = 60, options.height = 100, options.multi_line = true;
  // Focus moves to the multi-line box, so the next Ctrl+V goes there and keeps the CRLF.
  Focused(multi, options);
  PutClipboardText(host_, "x\r\ny");
  Key('V', true);
  EXPECT_EQ(multi.Content(), "x\r\ny");
}

TEST_F(EditBoxTest, ReadOnlyFolderField) {
  EditBox box;
  // Input mode 1; every edit below, by key, character, input method or paste, must leave the text
  // as it was.
  Focused(box, Single("D:\\", 1));
  PutClipboardText(host_, "pasted");
  Key('A', true);
  Char('x');
  ImeChar(box, 0xD6D0);
  Key('V', true);
  Key(VK_BACK);
  Key(VK_END);
  Key(VK_BACK);
  Key(VK_HOME);
  Key(VK_DELETE);
  Key('A', true);
  Key('X', true);
  EXPECT_EQ(box.Content(), "D:\\");
  EXPECT_EQ(ClipboardBytes(), "D:\\") << "cut copies, but deletes nothing";
  PutClipboardText(host_, "other");
  Key('C', true);
  EXPECT_EQ(ClipboardBytes(), "D:\\") << "copy still works";
  // SetContent from code still changes a read-only box.
  box.SetContent("E:\\Quillon");
  EXPECT_EQ(box.Content(), "E:\\Quillon");
}

TEST_F(EditBoxTest, Modes) {
  struct Case {
    int mode;
    std::vector<unsigned> typed;  // WM_CHAR codes
    std::vector<unsigned> ime;    // WM_IME_CHAR codes, one batch
    Text content;
  } cases[] = {
      {3, {'1', 'a', '2'}, {'0', '0', '7'}, "127"},
      {3, {'9'}, {0xD6D0, 'x'}, "9"},
      {4, {'a', '1', 'B'}, {0xD6D0, 'z', '-'}, "aBz"},
      {2, {'p', 'w'}, {0xD6D0}, "pw" + kZhong},
      {0, {'a', '\t', '\r'}, {}, "a"},
  };
  for (const Case& c : cases) {
    EditBox box;
    Focused(box, Single("", c.mode));
    for (unsigned code : c.typed) Char(code);
    // All input-method codes are posted together, so they arrive as one batch.
    for (unsigned code : c.ime) PostMessageA(host_, WM_IME_CHAR, code, 1);
    PumpUntil([&] { return box.PendingTimer() == 0 && !Waiting(); });
    EXPECT_EQ(box.Content(), c.content) << "mode " << c.mode;
    box.Destroy();
  }
}

TEST_F(EditBoxTest, PasswordCopiesNothingAndMeasuresTheStars) {
  EditBox password, stars;
  Focused(password, Single("a" + kZhong, 2));
  EditBox::Options plain = Single("***");
  plain.y = 50;
  ASSERT_GT(stars.Create(host_, plain), 0);
  PutClipboardText(host_, "before");
  Key('A', true);
  // In password mode Ctrl+A selects nothing.
  EXPECT_FALSE(password.Model().HasSelection()) << "Ctrl+A selects nothing";
  password.SelectAll();
  // Even after SelectAll from code, Ctrl+C leaves the clipboard's earlier text in place.
  Key('C', true);
  EXPECT_EQ(ClipboardBytes(), "before");
  Key(VK_END);
  stars.SelectAll();
  stars.SetSelection(4, 0);
  // The password's caret after its one single-byte and one double-byte character must stand where
  // a plain box's caret stands after "***".
  EXPECT_EQ(password.CaretPoint().x, stars.CaretPoint().x) << "the caret stands after three stars";
}

TEST_F(EditBoxTest, ALongLineScrollsWithTheCaretAndHomeResetsIt) {
  EditBox box;
  EditBox::Options options = Single();
  options.width = 60;
  Focused(box, options);
  // 30 letters are typed into a 60-pixel box, more than fit, so the view has to scroll.
  for (int i = 0; i < 30; ++i) Char('a' + i % 26);
  EXPECT_GT(box.ViewStart(), 0u);
  // The caret is kept within the 2-pixel inset on each side of the visible area.
  EXPECT_LE(box.CaretPoint().x, 60 - 2);
  EXPECT_GE(box.CaretPoint().x, 2);
  Key(VK_HOME);
  EXPECT_EQ(box.ViewStart(), 0u);
  EXPECT_EQ(box.CaretPoint().x, 2);
  Key(VK_END);
  for (int i = 0; i < 30; ++i) Key(VK_BACK);
  // Deleting all 30 letters from the end brings the view start back to 0.
  EXPECT_EQ(box.ViewStart(), 0u) << "deleting lets the text return from the left";
}

TEST_F(EditBoxTest, ATenPixelBoxAndAMissingFontStillLayOut) {
  EditBox narrow, multi;
  EditBox::Options options = Single("abc" + kZhong + "def");
  options.width = 10;
  // A 10-pixel box is too narrow for even one character, yet typing must still work.
  Focused(narrow, options);
  Key(VK_END);
  Char('x');
  EXPECT_EQ(narrow.Content(), "abc" + kZhong + "defx");
  options.y = 50, options.height = 10, options.multi_line = true;
  ASSERT_GT(multi.Create(host_, options), 0);
  FontSpec missing;
  missing.family = "NoSuchFamilyAnywhere";
  multi.SetFont(missing);
  // The missing family still yields usable metrics, with a half width of at least 1.
  EXPECT_GE(multi.Metrics().half_width, 1);
  EXPECT_GE(multi.RowSpans().size(), 5u) << "two bytes a row at most";
  // Each row holds at least one byte, so layout never makes an empty row.
  for (const TextRowSpan& row : multi.RowSpans()) EXPECT_GT(row.end, row.start);
}

class MultiLineTest : public EditBoxTest {
 protected:
  // A multi-line box with its scroll bar, `rows` visible rows of the text.
  int MakeBox(EditBox& box, const Text& text, int rows) {
    EditBox::Options options = Single(text);
    options.multi_line = true;
    options.scroll_bar = true;
    options.height = 200;
    const int index = Focused(box, options);
    const int pitch = box.Metrics().line_height;
    // The height fits `rows` rows: 6 for the border and inset (1 + 2 at top and at bottom), plus
    // rows * pitch, plus half a pitch, too little for another whole row; for a pitch of 16 and 4
    // rows that is 6 + 64 + 8 = 78.
    box.SetBounds(std::nullopt, std::nullopt, std::nullopt, 6 + rows * pitch + pitch / 2);
    return index;
  }
};

TEST_F(MultiLineTest, WrappingAtALeadByte) {
  EditBox box;
  MakeBox(box, "aaa" + kZhong + "b", 4);
  const float half = box.Metrics().half_width;
  // The inset, border and scroll bar plus 4.5 half widths leave room for four single-byte columns
  // but not five.
  const int width = 2 + 4 + kEditScrollBarWidth + static_cast<int>(4.5f * half);  // four bytes a row
  box.SetBounds(std::nullopt, std::nullopt, width, std::nullopt);
  ASSERT_EQ(box.RowSpans().size(), 2u);
  // "aaa" plus the lead byte of 中 would fill four columns, so the row breaks after byte 3 and 中
  // moves down whole.
  EXPECT_EQ(box.RowSpans()[0].end, 3u) << "中 would end the first row with its lead byte";
  EXPECT_EQ(box.RowSpans()[1].start, 3u);
  EXPECT_EQ(box.RowSpans()[1].end, 6u);
}

TEST_F(MultiLineTest, TenRowsFourVisibleAndTheCaretHidesWhenItsRowScrollsOut) {
  EditBox box;
  MakeBox(box, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", 4);
  EXPECT_EQ(box.Rows().total, 10);
  EXPECT_EQ(box.Rows().visible, 4);
  const ScrollRange& range = box.Bar().Layout().range;
  EXPECT_EQ(range.minimum, 1);
  // With 10 rows and 4 visible, positions run from 1 to 10 - 4 + 1 = 7, and the page step is the
  // visible count.
  EXPECT_EQ(range.maximum, 7);
  EXPECT_EQ(range.page_step, 4);
  EXPECT_TRUE(box.CaretShown());
  box.Bar().ScrollBy(1, kScrollPage);  // the bar's own step reaches the box
  // Two page steps from 1: 1 + 4 = 5, then 9, which is held at the maximum of 7.
  box.Bar().ScrollBy(1, kScrollPage);
  EXPECT_EQ(box.Bar().ScrollPos(), 7);
  // Position 7 shows first row 6, one less than the position.
  EXPECT_EQ(box.Rows().first, 6) << "rows 7 to 10";
  EXPECT_FALSE(box.CaretShown()) << "row 1 is out of view";
  box.Bar().ScrollBy(0, kScrollPage);
  box.Bar().ScrollBy(0, kScrollPage);
  EXPECT_EQ(box.Rows().first, 0);
  EXPECT_TRUE(box.CaretShown());
}

TEST_F(MultiLineTest, AClickLandsOnTheRowItIsIn) {
  EditBox box;
  MakeBox(box, "one\r\ntwo\r\nthree", 4);
  const int pitch = box.Metrics().line_height;
  const int top = 10 + 1 + 2;  // box y, border, inset
  const std::pair<int, int> cases[] = {{0, 0}, {pitch - 1, 0}, {pitch, 1}, {2 * pitch - 1, 1}, {2 * pitch, 2}};
  for (auto [dy, row] : cases) {
    // Each offset within one pitch of the text top picks that row; offset `pitch` is the first
    // pixel of the next row.
    Click(15, top + dy);
    EXPECT_EQ(box.CaretRow(), row) << dy;
  }
  // The last click left the caret on row 2, the last row, so Down stays there.
  Key(VK_DOWN);
  EXPECT_EQ(box.CaretRow(), 2) << "nothing below the last row";
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(box.CaretRow(), 0);
  Char('\r');
  // The content starts with CRLF, so the break went in at offset 0 of the first row.
  EXPECT_EQ(box.Content().substr(0, 2), "\r\n") << "Enter starts a paragraph";
}

TEST_F(EditBoxTest, TheCompositionWindowFollowsTheCaret) {
  EditBox box;
  Focused(box, Single("abc"));
  Key(VK_END);
  SendMessageA(host_, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  HIMC context = ImmGetContext(host_);
  ASSERT_NE(context, nullptr);
  COMPOSITIONFORM form = {};
  ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
  ImmReleaseContext(host_, context);
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_POINT));
  // The caret point is in box coordinates; adding the box origin (10, 10) gives the host position
  // the composition window is placed at.
  EXPECT_EQ(form.ptCurrentPos.x, 10 + box.CaretPoint().x);
  EXPECT_EQ(form.ptCurrentPos.y, 10 + box.CaretPoint().y);
}

TEST_F(EditBoxTest, ReleasingTheBoxKillsItsTimers) {
  EditBox box;
  Focused(box, Single());
  PostMessageA(host_, WM_IME_CHAR, 'a', 1);
  MSG message;
  while (PeekMessageA(&message, host_, WM_IME_CHAR, WM_IME_CHAR, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_NE(box.BlinkTimer(), 0u);
  EXPECT_NE(box.PendingTimer(), 0u);
  // The caret blink timer and the batch timer are the host's only two routine timers.
  EXPECT_EQ(RoutineTimerCount(host_), 2);
  box.Destroy();
  EXPECT_EQ(box.BlinkTimer(), 0u);
  EXPECT_EQ(box.PendingTimer(), 0u);
  // Destroy kills both timers and clears both ids.
  EXPECT_EQ(RoutineTimerCount(host_), 0);
}

TEST_F(EditBoxTest, ChangeRoutineRunsPerChangeAndMaySetTheText) {
  EditBox box;
  Focused(box, Single("abc"));
  int changes = 0;
  box.SetOnChange([&](RoutineArgs) {
    ++changes;
    box.SetContent(box.Content() + "!");  // a routine that sets the text
    return RoutineWord{0};
  });
  // Ctrl+A then x replaces the whole selection: a deletion and then an insertion.
  Key('A', true);
  Char('x');
  EXPECT_EQ(changes, 2) << "once for the deletion, once for the insertion";
  // The deletion leaves "", which the routine turns into "!"; x then goes in before it, giving
  // "x!", and the routine adds another "!". The routine's own SetContent does not call it again,
  // or changes would be more than 2.
  EXPECT_EQ(box.Content(), "x!!");
}

TEST_F(EditBoxTest, TheCharacterFilterSeesWholeCharacters) {
  EditBox box;
  const int index = Focused(box, Single());
  std::vector<RoutineWord> seen;
  box.SetCharFilter([&](RoutineArgs args) {
    // The first argument is the box's element index, the second the character code.
    EXPECT_EQ(args[0], index);
    seen.push_back(args[1]);
    // A nonzero return accepts the character, so only x is refused.
    return RoutineWord{args[1] != 'x'};
  });
  Char('a');
  Char('x');
  Char(0xD6);
  Char(0xD0);
  // The two WM_CHAR bytes of 中 reach the filter once, as one code, with the lead byte high.
  EXPECT_EQ(seen, (std::vector<RoutineWord>{'a', 'x', 0xD6D0}));
  EXPECT_EQ(box.Content(), "a" + kZhong) << "x refused";
}

TEST_F(EditBoxTest, TheCaretAndSelectionArePainted) {
  EditBox box;
  const int index = Focused(box, Single("abc"));
  // Ctrl+A selects all the text while the caret is still drawn.
  Key('A', true);
  const POINT caret = box.CaretPoint();
  // Sampled 4 pixels below the caret point, inside the caret's stroke.
  const BufferPixel caret_pixel = PixelOf(index, caret.x, caret.y + 4);
  EXPECT_GE(caret_pixel >> 24, 254u) << "the caret";
  EXPECT_LT(caret_pixel & 0xFF, 0x20u) << "the caret is black";
  const BufferPixel selected = PixelOf(index, 3, caret.y);
  // Selected text is drawn over a background whose low byte exceeds the byte at bits 16 to 23.
  EXPECT_GT(selected & 0xFF, (selected >> 16) & 0xFF) << "the azure selection (0xFF8800 is blue 255, green 136)";
  EditBox other;
  EditBox::Options elsewhere = Single();
  elsewhere.y = 60;
  // Focus moves to another box, so the first box loses its caret and selection highlight.
  Focused(other, elsewhere);
  // Redrawn so that its buffer shows the unfocused state before its pixels are read.
  box.Redraw();
  EXPECT_EQ(PixelOf(index, 3, caret.y), 0xC8C8C8C8u) << "no highlight without the focus: white at 200";
  EXPECT_LT(PixelOf(index, 0, 0) & 0xFF, 0x40u) << "the plain black border";
}

}  // namespace
