// The edit box's text model: byte types, boundaries, moves, editing, modes and the assembly
// of typed and input-method characters into GBK.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/edit_text.h"

namespace {

const Text kZhong = "\xD6\xD0";  // 中
const Text kKao = "\x81\x40";    // 丂: its trail byte is below 0x80

// Types are 0 for a single byte, 1 for a lead and 2 for a trail. They are found by walking from
// the start, so \xA1 counts as lead or trail by what comes before it, and a trail below 0x80 still
// counts as a trail.
TEST(ByteTypes, LeadThenTrailOverTheWholeText) {
  struct Case {
    Text text;
    std::vector<std::uint8_t> types;
  } cases[] = {
      {"abc", {0, 0, 0}},
      {kZhong, {1, 2}},
      {kKao, {1, 2}},
      {"a" + kKao + "b", {0, 1, 2, 0}},
      {kKao + kKao, {1, 2, 1, 2}},
      {"\xB0\xA1\xA1\xA1", {1, 2, 1, 2}},  // a trail byte that looks like a lead byte
  };
  for (const Case& c : cases) EXPECT_EQ(BuildByteTypes(c.text), c.types) << c.text;
}

// A lead byte with no valid partner after it is dropped and the next byte is kept. The literal
// "\xD6" "0" is split so that the hex escape can't swallow the 0.
TEST(ByteTypes, SanitizingDropsNulsAndLoneLeadBytes) {
  struct Case {
    Text in, out;
  } cases[] = {
      {Text("a\0b", 3), "ab"},
      {"ab\xD6", "ab"},
      {"\xD6" "0", "0"},
      {"a\xFF", "a"},
      {kZhong + kKao, kZhong + kKao},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeGbk(c.in), c.out);
}

// Home and End are MoveCaretTo(0) and MoveCaretTo(Size()).
enum class Op { kLeft, kRight, kBackspace, kDelete, kHome, kEnd };

struct EditCase {
  bool multi_line;
  Text text;
  std::size_t caret;
  Op op;
  Text result;
  std::size_t result_caret;
};

// Each operation passes false for Shift, so the selection must collapse afterwards.
void Apply(EditText& edit, Op op) {
  switch (op) {
    case Op::kLeft: edit.MoveLeft(false); break;
    case Op::kRight: edit.MoveRight(false); break;
    case Op::kBackspace: edit.DeleteBackward(); break;
    case Op::kDelete: edit.DeleteForward(); break;
    case Op::kHome: edit.MoveCaretTo(0, false); break;
    case Op::kEnd: edit.MoveCaretTo(edit.Size(), false); break;
  }
}

TEST(EditText, NavigationAndDeletion) {
  // Moves and deletions step over whole characters: from 4 in "ab" + pair, Left goes to 2 and
  // Backspace removes two bytes. In multi-line text CR LF is one step, and deleting it removes
  // both bytes. At the ends, and on empty text, nothing changes.
  const EditCase cases[] = {
      {false, "ab" + kZhong, 4, Op::kLeft, "ab" + kZhong, 2},
      {false, "ab" + kZhong, 2, Op::kRight, "ab" + kZhong, 4},
      {false, "ab" + kZhong, 4, Op::kBackspace, "ab", 2},
      {false, "ab" + kZhong, 2, Op::kDelete, "ab", 2},
      {false, "ab", 0, Op::kLeft, "ab", 0},
      {false, "ab", 0, Op::kBackspace, "ab", 0},
      {false, "ab", 2, Op::kDelete, "ab", 2},
      {false, "ab", 2, Op::kRight, "ab", 2},
      {false, "", 0, Op::kBackspace, "", 0},
      {false, "", 0, Op::kDelete, "", 0},
      {false, kKao + "a", 0, Op::kRight, kKao + "a", 2},
      {false, "a" + kKao, 3, Op::kLeft, "a" + kKao, 1},
      {false, kKao + kKao, 4, Op::kBackspace, kKao, 2},
      {false, kKao + kKao, 0, Op::kDelete, kKao, 0},
      {false, kZhong + kKao, 2, Op::kBackspace, kKao, 0},
      {false, "a" + kZhong, 3, Op::kHome, "a" + kZhong, 0},
      {false, "a" + kZhong, 0, Op::kEnd, "a" + kZhong, 3},
      {true, "a\r\nb", 1, Op::kRight, "a\r\nb", 3},
      {true, "a\r\nb", 3, Op::kLeft, "a\r\nb", 1},
      {true, "a\r\nb", 3, Op::kBackspace, "ab", 1},
      {true, "a\r\nb", 1, Op::kDelete, "ab", 1},
  };
  for (const EditCase& c : cases) {
    // A fresh EditText per case, so no caret or mode carries over between cases.
    EditText edit(c.multi_line);
    edit.SetText(c.text);
    edit.MoveCaretTo(c.caret, false);
    Apply(edit, c.op);
    EXPECT_EQ(edit.Content(), c.result) << c.text << " caret " << c.caret << " op " << static_cast<int>(c.op);
    EXPECT_EQ(edit.Caret(), c.result_caret) << c.text << " caret " << c.caret << " op " << static_cast<int>(c.op);
    EXPECT_EQ(edit.Anchor(), edit.Caret()) << "a move without Shift collapses the selection";
    // The stored types must match a rebuild from the new content after every edit.
    EXPECT_EQ(edit.Types(), BuildByteTypes(edit.Content()));
  }
}

TEST(EditText, PositionsStayOnBoundariesInsideTheText) {
  EditText edit;
  edit.SetText("a" + kZhong);
  // Offset 2 is the trail byte, so the caret moves back to 1, and 99 is clamped to the end, 3.
  const std::pair<std::size_t, std::size_t> cases[] = {{2, 1}, {3, 3}, {99, 3}, {0, 0}};
  for (auto [offset, expected] : cases) {
    edit.MoveCaretTo(offset, false);
    EXPECT_EQ(edit.Caret(), expected) << offset;
  }
  edit.MoveCaretTo(2, false, true);
  EXPECT_EQ(edit.Caret(), 3u) << "forward off the trail byte";
}

// The anchor stays at 2 while Shift moves the caret: right selects the pair, one step left empties
// the selection, and another selects "b".
TEST(EditText, SelectionByShiftMovesAndBackToTheAnchor) {
  EditText edit;
  edit.SetText("ab" + kZhong);
  edit.MoveCaretTo(2, false);
  edit.MoveRight(true);
  EXPECT_EQ(edit.SelectedText(), kZhong);
  edit.MoveLeft(true);
  EXPECT_FALSE(edit.HasSelection()) << "back at the anchor: no selection";
  edit.MoveLeft(true);
  EXPECT_EQ(edit.SelectedText(), "b");
  edit.MoveRight(false);
  EXPECT_FALSE(edit.HasSelection());
  edit.SelectAll();
  EXPECT_EQ(edit.SelectedText(), "ab" + kZhong);
  // Offset 3 is the pair's trail, so the anchor moves back to 2, leaving [1, 2).
  edit.Select(3, 1);
  EXPECT_EQ(edit.SelectedText(), "b") << "the anchor moves off the trail byte";
}

TEST(EditText, TypingReplacesTheSelectionAsTwoChanges) {
  EditText edit;
  edit.SetText("abc");
  edit.SelectAll();
  // Deleting the selection and adding the text come back as two separate changes.
  const EditChange change = edit.Insert("x");
  EXPECT_TRUE(change.removed);
  EXPECT_TRUE(change.added);
  EXPECT_EQ(edit.Content(), "x");
  EXPECT_EQ(edit.Caret(), 1u);
}

TEST(EditText, InputThatTheModeRefusesKeepsTheSelection) {
  EditText edit;
  edit.SetMode(EditMode::kNumeric);
  edit.SetText("12");
  edit.SelectAll();
  // The mode refuses the input before the selection is deleted, so nothing is lost.
  const EditChange change = edit.Insert("a");
  EXPECT_FALSE(change.removed || change.added);
  EXPECT_EQ(edit.Content(), "12");
  EXPECT_TRUE(edit.HasSelection());
}

TEST(EditText, Modes) {
  struct Case {
    EditMode mode;
    bool multi_line;
    Text input;
    Text stored;
  } cases[] = {
      {EditMode::kPlain, false, "a\r\nb\tc" + kZhong, "abc" + kZhong},
      {EditMode::kPlain, true, "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
      {EditMode::kPlain, false, Text("a\0b\x01", 4) + "\xD6", "ab"},
      {EditMode::kReadOnly, false, "abc", ""},
      {EditMode::kPassword, false, "p" + kZhong, "p" + kZhong},
      {EditMode::kNumeric, false, "1a2" + kZhong + "3", "123"},
      {EditMode::kNumeric, true, "1\r\n2", "12"},
      {EditMode::kLetters, false, "a1B" + kZhong + "-z", "aBz"},
  };
  // A single-line plain box drops CR, LF and tab; a multi-line one turns LF, CR and CR LF each
  // into CR LF. Control bytes and a trailing lone lead are dropped. Numeric and letter modes keep
  // only ASCII digits or letters and drop line breaks and pairs.
  for (const Case& c : cases) {
    EditText edit(c.multi_line);
    edit.SetMode(c.mode);
    edit.Insert(c.input);
    EXPECT_EQ(edit.Content(), c.stored) << static_cast<int>(c.mode) << " " << c.input;
    // After an insert the caret sits at the end of what was stored.
    EXPECT_EQ(edit.Caret(), c.stored.size());
  }
}

TEST(EditText, PasswordShowsOneStarPerByte) {
  EditText edit;
  edit.SetMode(EditMode::kPassword);
  edit.SetText("a" + kZhong);
  // One star per byte, so the pair shows as two stars.
  EXPECT_EQ(edit.DisplayText(), "***");
}

TEST(EditText, ReadOnlyRefusesEveryEditButTheProgramsText) {
  EditText edit;
  edit.SetMode(EditMode::kReadOnly);
  edit.SetText("D:\\");
  edit.SelectAll();
  EXPECT_FALSE(edit.Insert("x").added);
  EXPECT_FALSE(edit.DeleteSelection().removed);
  edit.MoveCaretTo(3, false);
  EXPECT_FALSE(edit.DeleteBackward().removed);
  edit.MoveCaretTo(0, false);
  EXPECT_FALSE(edit.DeleteForward().removed);
  // Insert, DeleteSelection, Backspace at the end and Delete at the start all refuse, but SetText
  // still replaces the content.
  EXPECT_EQ(edit.Content(), "D:\\");
  edit.SetText("E:\\Quillon");
  EXPECT_EQ(edit.Content(), "E:\\Quillon");
}

TEST(EditText, SetTextByLineKind) {
  EditText single;
  single.SetText("a\r\nb");
  EXPECT_EQ(single.Content(), "ab");
  EditText multi(true);
  multi.SetText("a\r\nb\nc");
  EXPECT_EQ(multi.Content(), "a\r\nb\r\nc");
}

TEST(NumericBatch, DigitsWithoutAnInteger) {
  const std::pair<Text, Text> cases[] = {
      {"123", "123"}, {"007", "7"}, {"000", "0"}, {"abc", ""}, {"", ""},
      {"99999999999999999999", "99999999999999999999"}, {"1a2", "12"},
  };
  // Digits are kept as text, so 20 digits don't overflow. Leading zeros go, but "000" keeps one 0.
  for (const auto& [in, out] : cases) EXPECT_EQ(NumericBatch(in), out) << in;
}

TEST(CharAssembler, DoubleByteCharacterOverTwoCharMessages) {
  CharAssembler chars;
  // Code page 936 is GBK. A lead byte is held and yields nothing until its trail arrives.
  EXPECT_EQ(chars.FeedAnsiChar(0xD6, 936), "");
  EXPECT_EQ(chars.FeedAnsiChar(0xD0, 936), kZhong);
  EXPECT_EQ(chars.FeedAnsiChar('a', 936), "a");
  EXPECT_EQ(chars.FeedAnsiChar(0x81, 936), "");
  EXPECT_EQ(chars.FeedAnsiChar(0x40, 936), kKao);
  EXPECT_EQ(chars.FeedAnsiChar(0xD6, 936), "");
  // A held lead followed by a byte that can't pair with it is discarded, and that byte passes
  // through.
  EXPECT_EQ(chars.FeedAnsiChar('\r', 936), "\r") << "a lead byte without its trail is dropped";
  EXPECT_EQ(chars.FeedAnsiChar(0, 936), "");
}

TEST(CharAssembler, InputMethodCodes) {
  // The high byte is taken as the lead and the low byte as the trail. A lone lead, or a trail of
  // 0, gives nothing; each case gets a fresh assembler, so no held byte leaks between cases.
  const std::pair<unsigned, Text> cases[] = {
      {0xD6D0, kZhong}, {0x8140, kKao}, {'A', "A"}, {0, ""}, {0xD6, ""}, {0xD600, ""},
  };
  for (const auto& [code, text] : cases) {
    CharAssembler chars;
    EXPECT_EQ(chars.FeedImeChar(code, 936), text) << std::hex << code;
  }
}

TEST(CharAssembler, OtherCodePagesAndUtf16BecomeGbk) {
  CharAssembler chars;
  EXPECT_EQ(chars.FeedAnsiChar(0xA4, 950), "");
  EXPECT_EQ(chars.FeedAnsiChar(0xA4, 950), kZhong) << "中 in Big5";
  EXPECT_EQ(chars.FeedImeChar(0xA4A4, 950), kZhong);
  EXPECT_EQ(chars.FeedWideChar(0x4E2D), kZhong);
  EXPECT_EQ(chars.FeedWideChar(0x0E01), "") << "a Thai letter has no GBK form";
  EXPECT_EQ(chars.FeedWideChar(0xD83D), "") << "half of a surrogate pair";
  EXPECT_EQ(CodePageToGbk("\xE4\xB8\xAD", CP_UTF8), kZhong);
  // WideToGbk keeps every convertible character and leaves out the rest.
  EXPECT_EQ(WideToGbk(L"a\x0E01\x4E2D"), "a" + kZhong) << "the character GBK cannot hold is left out";
}

}  // namespace
