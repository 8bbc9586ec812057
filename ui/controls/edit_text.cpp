/*
 * Implements the GBK text model: it classifies and cleans bytes, keeps the caret, anchor and edits
 * of EditText, filters input by mode, and turns other encodings and window character messages into
 * GBK. Every EditText edit changes content_ and then calls Rebuild, which recomputes the byte
 * types and pulls the caret and anchor back onto boundaries; Boundary depends on those types being
 * current. Converted text passes through SanitizeGbk. CharAssembler keeps one pending lead byte
 * between ANSI character messages and returns finished characters already in GBK.
 */
#include "ui/controls/edit_text.h"

#include <windows.h>

#include <algorithm>

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One character of sanitized GBK text starting at `at`: 2 for a pair, else 1.
std::size_t CharLength(const Text& text, std::size_t at) {
  return IsGbkLead(static_cast<std::uint8_t>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

std::vector<std::uint8_t> BuildByteTypes(const Text& text) {
  // The walk has to start at 0 because a byte's type depends on the bytes before it. After a trail
  // is marked, the index skips past it, so a trail byte that looks like a lead never starts a
  // pair.
  std::vector<std::uint8_t> types(text.size(), kSingleByte);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!IsGbkLead(static_cast<std::uint8_t>(text[at]))) continue;
    types[at] = kLeadByte;
    if (at + 1 < text.size()) types[++at] = kTrailByte;
  }
  return types;
}

Text SanitizeGbk(const Text& text) {
  Text clean;
  clean.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte == 0 || byte == 0xFF) continue;  // 0xFF is no character of code page 936
    if (!IsGbkLead(byte)) {
      clean += text[at];
    } else if (at + 1 < text.size() && IsGbkTrail(static_cast<std::uint8_t>(text[at + 1]))) {
      clean += text[at];
      clean += text[++at];
    }  // else a lone lead byte: dropped, the byte after it is read on its own
  }
  return clean;
}

EditMode EditModeFromValue(int value) {
  // Values 1 to 4 map straight onto the enum's numbering: 3 becomes kNumeric, while 0 or 7 become
  // kPlain.
  return value >= 1 && value <= 4 ? static_cast<EditMode>(value) : EditMode::kPlain;
}

void EditText::SetMultiLine(bool multi_line) {
  multi_line_ = multi_line;
  // Reapplies the current content, so line breaks are normalised for a multi-line box or dropped
  // for a single-line one; the caret and anchor go back to 0.
  SetText(content_);
}

Text EditText::SelectedText() const { return content_.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }

Text EditText::DisplayText() const {
  // One "*" per byte keeps display offsets equal to content offsets, so a two-byte character shows
  // as two stars.
  return mode_ == EditMode::kPassword ? Text(content_.size(), '*') : content_;
}

void EditText::SetText(const Text& text) {
  const Text clean = SanitizeGbk(text);
  content_.clear();
  // Each CR, LF or CR LF in the cleaned text becomes one CR LF in a multi-line box and nothing in
  // a single-line box: "a\rb\nc" becomes "a\r\nb\r\nc" or "abc".
  for (std::size_t at = 0; at < clean.size(); ++at) {
    const char c = clean[at];
    if (c != '\r' && c != '\n') {
      content_ += c;
    } else if (multi_line_) {
      content_ += "\r\n";
      if (c == '\r' && at + 1 < clean.size() && clean[at + 1] == '\n') ++at;
    }
  }
  caret_ = anchor_ = 0;
  Rebuild();
}

bool EditText::IsBoundary(std::size_t offset) const {
  // Both ends of the text always count as boundaries, and any offset past the end does not.
  if (offset == 0 || offset == content_.size()) return true;
  if (offset > content_.size()) return false;
  if (types_[offset] == kTrailByte) return false;
  // There is no boundary between CR and LF, so a CR LF pair moves and deletes as one character.
  return !(content_[offset - 1] == '\r' && content_[offset] == '\n');
}

std::size_t EditText::Boundary(std::size_t offset, bool forward) const {
  offset = std::min(offset, content_.size());
  if (IsBoundary(offset)) return offset;
  // Only the second byte of a pair (a trail byte or the LF of CR LF) is no boundary.
  return forward ? offset + 1 : offset - 1;
}

std::size_t EditText::PreviousBoundary(std::size_t offset) const {
  offset = Boundary(offset);
  // At 0 it stays at 0; otherwise it steps back one byte and rounds back onto a character start.
  // With a pair at bytes 4 and 5, offset 6 goes to 5, which is a trail byte, and then to 4.
  return offset == 0 ? 0 : Boundary(offset - 1);
}

std::size_t EditText::NextBoundary(std::size_t offset) const {
  offset = Boundary(offset);
  // At or past the end the result stays at the size, so moving right at the end does nothing.
  return offset >= content_.size() ? content_.size() : Boundary(offset + 1, true);
}

void EditText::MoveCaretTo(std::size_t offset, bool extend, bool forward) {
  // `forward` decides which way an offset in the middle of a character rounds; by default it
  // rounds back.
  caret_ = Boundary(offset, forward);
  if (!extend) anchor_ = caret_;
}

void EditText::MoveLeft(bool extend) { MoveCaretTo(PreviousBoundary(caret_), extend); }
void EditText::MoveRight(bool extend) { MoveCaretTo(NextBoundary(caret_), extend); }

void EditText::SelectAll() { Select(0, content_.size()); }

void EditText::Select(std::size_t anchor, std::size_t caret) {
  // The anchor rounds back and the caret rounds forward, so when the anchor comes before the
  // caret, a half-covered character at either end is taken in whole.
  anchor_ = Boundary(anchor);
  caret_ = Boundary(caret, true);
}

Text EditText::FilterInput(const Text& bytes) const {
  const Text clean = SanitizeGbk(bytes);
  Text accepted;
  for (std::size_t at = 0; at < clean.size();) {
    // The input is cleaned first, so a length of 2 always means a valid pair.
    const std::size_t length = CharLength(clean, at);
    const auto c = static_cast<unsigned char>(clean[at]);
    if (length == 2) {
      // Double-byte characters pass in every mode except numeric and letters.
      if (mode_ != EditMode::kNumeric && mode_ != EditMode::kLetters) accepted.append(clean, at, 2);
    } else if (c == '\r' || c == '\n') {
      // Any break (CR LF, a lone CR or a lone LF) is one "\r\n" in a multi-line box.
      if (multi_line_ && mode_ != EditMode::kNumeric && mode_ != EditMode::kLetters) accepted += "\r\n";
      // This skips the LF of a CR LF, and the loop's own step then skips the CR, so the pair
      // yields one break.
      if (c == '\r' && at + 1 < clean.size() && clean[at + 1] == '\n') ++at;
    } else if (c >= 32 && c != 127) {
      const bool allowed = mode_ == EditMode::kNumeric   ? IsDigit(c)
                           : mode_ == EditMode::kLetters ? IsLetter(c)
                                                         : true;
      if (allowed) accepted += static_cast<char>(c);
    }
    at += length;
  }
  return accepted;
}

EditChange EditText::Insert(const Text& bytes) {
  EditChange change;
  if (ReadOnly()) return change;
  // Filtering comes before the selection is deleted, so input the mode rejects leaves the
  // selection in place.
  const Text accepted = FilterInput(bytes);
  if (accepted.empty()) return change;
  change.removed = DeleteSelection().removed;
  // DeleteSelection has already collapsed the caret to the selection start; the caret then moves
  // past the inserted bytes.
  content_.insert(caret_, accepted);
  caret_ += accepted.size();
  anchor_ = caret_;
  Rebuild();
  change.added = true;
  return change;
}

EditChange EditText::DeleteSelection() {
  EditChange change;
  if (ReadOnly() || !HasSelection()) return change;
  Erase(SelectionStart(), SelectionEnd());
  change.removed = true;
  return change;
}

EditChange EditText::DeleteBackward() {
  if (ReadOnly()) return {};
  if (HasSelection()) return DeleteSelection();
  if (caret_ == 0) return {};
  Erase(PreviousBoundary(caret_), caret_);
  // Something was removed and nothing was added.
  return {true, false};
}

EditChange EditText::DeleteForward() {
  if (ReadOnly()) return {};
  if (HasSelection()) return DeleteSelection();
  if (caret_ >= content_.size()) return {};
  Erase(caret_, NextBoundary(caret_));
  return {true, false};
}

void EditText::Rebuild() {
  types_ = BuildByteTypes(content_);
  // Rounding back keeps the caret and anchor valid after the content has changed under them.
  caret_ = Boundary(caret_);
  anchor_ = Boundary(anchor_);
}

void EditText::Erase(std::size_t from, std::size_t to) {
  content_.erase(from, to - from);
  caret_ = anchor_ = from;
  Rebuild();
}

Text NumericBatch(const Text& bytes) {
  Text digits;
  // It works on characters, not integers, so any number of digits survives: "a0071" keeps "0071"
  // and returns "71".
  for (char c : bytes)
    if (IsDigit(static_cast<unsigned char>(c))) digits += c;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == Text::npos) return digits.empty() ? Text() : Text("0");
  return digits.substr(first);
}

Text WideToGbk(const WideText& wide) {
  Text text;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const wchar_t unit = wide[at];
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // beyond the BMP: GBK holds none of it
    char bytes[4] = {};
    BOOL defaulted = FALSE;
    // With WC_NO_BEST_FIT_CHARS and the defaulted flag, a unit that has no exact mapping counts as
    // failed and is dropped.
    const int count = WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes, sizeof bytes,
                                          nullptr, &defaulted);
    if (count > 0 && !defaulted) text.append(bytes, static_cast<std::size_t>(count));
  }
  return SanitizeGbk(text);
}

Text CodePageToGbk(const Text& bytes, unsigned code_page) {
  if (code_page == kTextCodePage) return SanitizeGbk(bytes);
  if (bytes.empty()) return {};
  // The first call asks only for the UTF-16 length. With MB_ERR_INVALID_CHARS, any invalid byte
  // fails the whole conversion and the result is empty text.
  const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                        nullptr, 0);
  if (count <= 0) return {};
  WideText wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), &wide[0], count);
  return WideToGbk(wide);
}

Text CharAssembler::FeedAnsiChar(unsigned code, unsigned code_page) {
  if (code > 0xFF) return FeedImeChar(code, code_page);  // both bytes in one message, high byte first
  const auto byte = static_cast<std::uint8_t>(code & 0xFF);
  if (pending_lead_ >= 0) {
    const auto lead = static_cast<char>(pending_lead_);
    pending_lead_ = -1;
    // In the text's own code page the trail must pass IsGbkTrail; in another code page any nonzero
    // byte is tried, and the conversion decides.
    const bool trail = code_page == kTextCodePage ? IsGbkTrail(byte) : byte != 0;
    if (trail) return CodePageToGbk(Text{lead, static_cast<char>(byte)}, code_page);
    // A lead byte without its trail is dropped; this byte stands on its own.
  }
  if (byte == 0) return {};
  // A lead byte in the given code page is held for the next message, and nothing is returned yet.
  if (IsDBCSLeadByteEx(code_page, byte)) {
    pending_lead_ = byte;
    return {};
  }
  return CodePageToGbk(Text(1, static_cast<char>(byte)), code_page);
}

Text CharAssembler::FeedWideChar(unsigned code) {
  // A wide character discards any lead byte left waiting by an ANSI message; only the low 16 bits
  // of the code are used.
  pending_lead_ = -1;
  if (code == 0) return {};
  return WideToGbk(WideText(1, static_cast<wchar_t>(code & 0xFFFF)));
}

Text CharAssembler::FeedImeChar(unsigned code, unsigned code_page) {
  pending_lead_ = -1;
  if (code == 0) return {};
  if (code <= 0xFF) return CodePageToGbk(Text(1, static_cast<char>(code)), code_page);
  // The code splits high byte first: 0x1234 gives 0x12 followed by 0x34.
  const Text pair{static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
  return CodePageToGbk(pair, code_page);
}
