#pragma once
// The edit box's text model: GBK bytes with their byte types over the whole content, the
// caret, the anchor and the selection, insertion and deletion, the input modes, and the
// assembly of typed and input-method characters into whole GBK characters.
//
// No operation splits a double-byte character, leaves a lone lead byte, stores a NUL or
// puts a position outside 0..size. It knows nothing of windows, fonts or painting.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/drawing_object.h"
#include "draw/text.h"

// Byte types: 0 a one-byte character, 1 the lead byte and 2 the trail byte of a GBK pair.
enum ByteType : std::uint8_t { kSingleByte = 0, kLeadByte = 1, kTrailByte = 2 };

inline bool IsGbkLead(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }
inline bool IsGbkTrail(std::uint8_t byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// The byte type of every byte: a lead byte takes the byte after it as its trail, whatever
// that byte is (丂 is 81 40). Trail bytes can look like lead bytes, so the walk starts at 0.
std::vector<std::uint8_t> BuildByteTypes(const Text& text);
// The bytes without NULs and without lead bytes that have no valid trail byte after them.
Text SanitizeGbk(const Text& text);

// The input modes, as the creation argument gives them; any other value is plain text.
enum class EditMode { kPlain = 0, kReadOnly = 1, kPassword = 2, kNumeric = 3, kLetters = 4 };
EditMode EditModeFromValue(int value);

// What an edit changed: the change routine runs once for each.
struct EditChange {
  bool removed = false;  // a selection or a character was deleted
  bool added = false;    // bytes were inserted
};

class EditText {
 public:
  explicit EditText(bool multi_line = false) : multi_line_(multi_line) {}

  void SetMultiLine(bool multi_line);
  bool MultiLine() const { return multi_line_; }
  void SetMode(EditMode mode) { mode_ = mode; }
  EditMode Mode() const { return mode_; }
  bool ReadOnly() const { return mode_ == EditMode::kReadOnly; }

  const Text& Content() const { return content_; }
  const std::vector<std::uint8_t>& Types() const { return types_; }
  std::size_t Size() const { return content_.size(); }
  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  std::size_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  std::size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  Text SelectedText() const;
  // The text as drawn: one "*" per byte in password mode, so offsets stay the same.
  Text DisplayText() const;

  // Replaces the whole text, whatever the mode (the program sets it, not the user):
  // single-line drops line breaks, multi-line writes every break as "\r\n". Caret and
  // anchor go to 0.
  void SetText(const Text& text);

  // Character boundaries. Offsets are clamped to 0..size; a CR LF pair is one character.
  bool IsBoundary(std::size_t offset) const;
  // The boundary at or before (or, with `forward`, at or after) the offset.
  std::size_t Boundary(std::size_t offset, bool forward = false) const;
  std::size_t PreviousBoundary(std::size_t offset) const;
  std::size_t NextBoundary(std::size_t offset) const;

  // Caret moves. Without `extend` the selection collapses: anchor = caret.
  void MoveCaretTo(std::size_t offset, bool extend, bool forward = false);
  void MoveLeft(bool extend);
  void MoveRight(bool extend);
  void SelectAll();
  // Selects [anchor, caret] after clamping both onto boundaries.
  void Select(std::size_t anchor, std::size_t caret);

  // What input the mode and the line kind accept out of `bytes` (typed, pasted or from
  // the input method): control characters, NULs and lone lead bytes go; numeric mode keeps
  // digits, letters mode keeps A-Z and a-z; single-line drops line breaks.
  Text FilterInput(const Text& bytes) const;
  // Inserts user input at the caret, replacing the selection. Nothing in read-only mode,
  // and nothing (the selection stays) when the mode accepts none of the bytes.
  EditChange Insert(const Text& bytes);
  // Deletions do nothing in read-only mode, at 0 backwards and at the end forwards.
  EditChange DeleteSelection();
  EditChange DeleteBackward();
  EditChange DeleteForward();

 private:
  void Rebuild();
  void Erase(std::size_t from, std::size_t to);

  Text content_;
  std::vector<std::uint8_t> types_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  bool multi_line_ = false;
  EditMode mode_ = EditMode::kPlain;
};

// Digits of an input-method batch in numeric mode, read as a number without ever holding
// it in an integer: leading zeros go ("007" is "7"), all zeros give "0", no digits give "".
Text NumericBatch(const Text& bytes);

// Text in another code page, or UTF-16, turned into GBK. A character GBK cannot hold is
// dropped, never replaced by "?".
Text CodePageToGbk(const Text& bytes, unsigned code_page);
// (GBK to UTF-16 is TextToWide of the drawing layer.)
Text WideToGbk(const WideText& wide);

// Turns the codes of WM_CHAR and WM_IME_CHAR into whole characters in GBK.
class CharAssembler {
 public:
  // WM_CHAR of an ANSI window, a byte in `code_page` (the system's ANSI code page): a lead
  // byte waits for its trail in the next WM_CHAR, so the pair is delivered once.
  Text FeedAnsiChar(unsigned code, unsigned code_page);
  // WM_CHAR of a Unicode window: one UTF-16 unit; a surrogate pair has no GBK form.
  Text FeedWideChar(unsigned code);
  // WM_IME_CHAR of an ANSI window: a code of 0xFF or less is one byte, a larger one is a
  // double-byte character, high byte first.
  Text FeedImeChar(unsigned code, unsigned code_page);
  void Reset() { pending_lead_ = -1; }

 private:
  int pending_lead_ = -1;
};
