/*
 * Implements a text edit box control that keeps an EditText model and lays it out, either as one
 * horizontally scrolled line or as wrapped rows under a row view with an optional scroll bar. Each
 * edit goes through ApplyChange, which relayouts, keeps the caret row visible, restarts the caret
 * blink, redraws and runs the change routine. Character widths come from a TextMeasurer on a
 * one-pixel buffer and are cached per character; MeasureFont must run before Relayout because
 * positions and rows depend on its metrics. Input-method characters are queued and inserted as one
 * batch by a timer, and any message that acts on the text at once flushes that queue first so the
 * order is kept. Painting draws frame, selection, text and caret into the element's buffer in that
 * order.
 */
#include "ui/controls/edit_box.h"

#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "draw/brush.h"
#include "draw/path.h"
#include "draw/pen.h"
#include "draw/system_library.h"
#include "ui/controls/text_clipboard.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/core/window_registry.h"
#include "ui/window/accessibility.h"

namespace {

// Set as the string format's flags in TextMeasurer, so every measure and draw uses the same
// format.
constexpr int kNoWrapMeasureTrailingSpaces = 0x1000 | 0x800;
constexpr float kMeasureBox = 100000;

// GetKeyState sets the high bit while a key is down, which makes the returned SHORT negative.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// The GBK code of one character, as the character filter gets it.
RoutineWord CharacterCode(const Text& character) {
  // The caller never passes an empty character: OnChar returns before the filter when the
  // character is empty.
  const auto first = static_cast<unsigned char>(character[0]);
  // Two bytes give a code with the lead byte high, as 0x81 and 0x40 give 0x8140; one byte gives
  // its own value.
  return character.size() == 2 ? (first << 8) | static_cast<unsigned char>(character[1]) : first;
}

// The input method's functions, loaded from System32 when an edit box first takes the focus:
// a program whose edit boxes never get the focus does not load the input method at start.
struct InputMethod {
  decltype(&ImmGetContext) get_context = nullptr;
  decltype(&ImmReleaseContext) release_context = nullptr;
  decltype(&ImmGetCompositionWindow) get_composition_window = nullptr;
  decltype(&ImmSetCompositionWindow) set_composition_window = nullptr;
  // Callers must check this before calling any pointer, since a failed load leaves the pointers
  // null.
  bool ready() const { return get_context && release_context && get_composition_window && set_composition_window; }
};

// Loads the input method on the first call and keeps it for the process.
const InputMethod& LoadInputMethod() {
  // The lambda runs once per process; if loading fails, the null pointers are kept and loading is
  // never retried.
  static const InputMethod functions = [] {
    InputMethod loaded;
    if (HMODULE module = LoadSystemLibrary(L"imm32.dll")) {
      ResolveFunction(module, "ImmGetContext", loaded.get_context);
      ResolveFunction(module, "ImmReleaseContext", loaded.release_context);
      ResolveFunction(module, "ImmGetCompositionWindow", loaded.get_composition_window);
      ResolveFunction(module, "ImmSetCompositionWindow", loaded.set_composition_window);
    }
    return loaded;
  }();
  return functions;
}

}  // namespace

// The box's font with the format every width is measured and drawn with, and a graphics on
// a one-pixel buffer to measure on.
struct TextMeasurer {
  Buffer buffer{1, 1};
  Graphics graphics;
  Font font;
  StringFormat format;
  bool ready = false;

  explicit TextMeasurer(const FontSpec& spec) {
    // The && chain stops at the first failing step, so ready is true only when buffer, graphics,
    // font and format all succeeded.
    ready = buffer && graphics.CreateFromHdc(buffer.dc()) &&
            font.CreateFromFamilyName(spec.family, static_cast<float>(spec.size), spec.style) &&
            format.StringFormatGetGenericTypographic() && format.SetStringFormatFlags(kNoWrapMeasureTrailingSpaces);
  }
  // The text's bounding box; empty when measuring failed.
  RectF Measure(const Text& text) {
    RectF bounds;
    // Measuring is done in a large fixed box, so with the no-wrap format the text is measured as a
    // single line.
    if (!ready || !graphics.MeasureString(text, font, {0, 0, kMeasureBox, kMeasureBox}, &format, bounds)) return {};
    return bounds;
  }
};

EditBox::EditBox() = default;
EditBox::~EditBox() = default;

int EditBox::Create(HWND host, const Options& options) {
  // A second call creates nothing and returns the existing index.
  if (IsCreated()) return GetIndex();
  text_.SetMultiLine(options.multi_line);
  text_.SetMode(EditModeFromValue(options.input_mode));
  text_.SetText(options.text);
  plain_border_ = options.plain_border;
  border_colour_ = options.border_colour;
  selection_colour_ = options.selection_colour;
  selection_alpha_ = options.selection_alpha;
  row_spacing_ = std::max(0, options.row_spacing);
  alignment_ = std::clamp(options.alignment, 0, 2);
  scroll_bar_on_ = options.multi_line && options.scroll_bar;
  scroll_bar_rounded_ = options.scroll_bar_rounded;
  // A loaded skin sets the border width; without one the plain border is 1 pixel, or 0 when the
  // plain border is off.
  border_ = options.skin && options.skin->IsLoaded() ? options.skin->GetBorderWidth() : (plain_border_ ? 1 : 0);

  ElementOptions element = ElementAt(options);
  element.back_colour = static_cast<int>(options.back_colour);
  element.back_alpha = options.back_alpha;
  element.focusable = true;
  element.skin = options.skin;
  const int index = CreateElement(host, element);
  // An index of 0 means the element was not created; the options applied above are cleared again
  // so the box stays uncreated.
  if (index == 0) {
    ResetEditBox();
    return 0;
  }
  SetCursorShape(3);  // I-beam
  // Metrics must exist before the scroll bar and Relayout, since row height and row width come
  // from them.
  MeasureFont();
  if (scroll_bar_on_) {
    ScrollBar::Options bar;
    bar.parent = index;
    // The bar sits at the right edge, 2 pixels in from the top and bottom; its 1..1 range is
    // replaced when Relayout calls UpdateScrollBar.
    bar.x = options.width - kEditScrollBarWidth, bar.y = 2;
    bar.width = kEditScrollBarWidth - 2, bar.height = std::max(0, options.height - 4);
    bar.minimum = bar.maximum = bar.position = 1;
    bar.auto_hide = true;
    bar.rounded = scroll_bar_rounded_;
    scroll_bar_.Create(host, bar);
    scroll_bar_.SetOnScroll([this](RoutineArgs args) {
      // The bar reports 1-based positions, which OnScrollPosition turns into a 0-based first row.
      OnScrollPosition(static_cast<int>(args[0]));
      return RoutineWord{0};
    });
  }
  Relayout();
  Paint(kPaintAndPresent);
  return index;
}

// ---- Text and editing ----

Text EditBox::SetContent(const Text& text, bool redraw) {
  text_.SetText(text);
  // The horizontal window and the first row are reset because the old ones may lie beyond the new
  // text.
  line_view_ = {};
  row_view_.first = 0;
  caret_at_row_end_ = false;
  Relayout();
  // Setting the content runs the change routine but leaves modified_ unchanged, so only user edits
  // mark the box modified.
  RunChangeRoutine();
  if (redraw) Redraw();
  return Content();
}

void EditBox::AppendText(const Text& text) {
  // Moving without extending drops any selection, so the insert appends at the end and replaces
  // nothing.
  text_.MoveCaretTo(text_.Size(), false);
  ApplyChange(text_.Insert(text));
}

void EditBox::SetFont(const FontSpec& font) {
  FontSpec even = font;
  // Odd sizes are rounded up and tiny ones raised: 11 becomes 12, 0 and 1 become 2.
  even.size = std::max(2, even.size + (even.size % 2));  // a byte is half the size wide
  Control::SetFont(even);
  if (!IsCreated()) return;
  MeasureFont();
  Relayout();
  Redraw();
}

void EditBox::InsertInput(const Text& bytes) {
  if (Disabled()) return;
  ApplyChange(text_.Insert(bytes));
}

void EditBox::ApplyChange(const EditChange& change) {
  // An edit that changed nothing, such as a refused character, causes no relayout, redraw or
  // routine call.
  if (!change.removed && !change.added) return;
  modified_ = true;
  caret_at_row_end_ = false;
  // Rows are rebuilt first because CaretRow reads rows_ to find the row to keep visible.
  Relayout();
  if (IsMultiLine()) {
    row_view_.EnsureVisible(CaretRow());
    UpdateScrollBar();
  }
  StartCaretBlink();
  Redraw();
  // The routine runs once for the removal and once for the addition, so a replacement of a
  // selection runs it twice.
  if (change.removed) RunChangeRoutine();
  if (change.added) RunChangeRoutine();
}

void EditBox::RunChangeRoutine() {
  // The accessibility event is raised even while a change routine is running.
  NotifyAccessibleChange(GetHostWindow(), GetIndex(), EVENT_OBJECT_VALUECHANGE);  // a reader follows the text
  // A routine that sets the text again does not run itself again.
  if (in_change_routine_ || !on_change_) return;
  // The flag stops a routine that changes the text from calling itself again through SetContent or
  // an edit.
  in_change_routine_ = true;
  RoutineCall(on_change_, {GetIndex()});
  in_change_routine_ = false;
}

void EditBox::Delete(bool backward) {
  if (Disabled()) return;
  StopCaretBlink();
  ApplyChange(backward ? text_.DeleteBackward() : text_.DeleteForward());
  StartCaretBlink();
  Redraw();
}

Text EditBox::GetSelectedText() const { return text_.SelectedText(); }

void EditBox::SelectAll() { SelectRange(0, text_.Size()); }

void EditBox::SetSelection(int start, int count) {
  // Only single-line boxes take a selection this way.
  if (IsMultiLine()) return;
  // The start is 1-based and values below 1 count as 1; start 3 with count 2 selects offsets 2 to
  // 4, and a negative count gives an empty selection at the start.
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1) - 1);
  SelectRange(from, from + static_cast<std::size_t>(std::max(count, 0)));
}

void EditBox::SelectRange(std::size_t anchor, std::size_t caret) {
  text_.Select(anchor, caret);
  caret_at_row_end_ = false;
  FollowCaret();
  if (IsMultiLine()) {
    row_view_.EnsureVisible(CaretRow());
    UpdateScrollBar();
  }
  Redraw();
}

bool EditBox::Copy() {
  // A password never goes to the clipboard.
  if (!text_.HasSelection() || text_.Mode() == EditMode::kPassword) return false;
  return PutClipboardText(GetHostWindow(), text_.SelectedText());
}

bool EditBox::Cut() {
  if (!Copy()) return false;
  // A read-only or disabled box still copies and reports success, but keeps its text.
  if (text_.ReadOnly() || Disabled()) return true;  // the copy half only
  StopCaretBlink();
  ApplyChange(text_.DeleteSelection());
  StartCaretBlink();
  return true;
}

bool EditBox::Paste() {
  const Text pasted = GetClipboardText(GetHostWindow());
  // An empty clipboard is a failure; a disabled box still reports success here because InsertInput
  // returns without inserting.
  if (pasted.empty()) return false;
  InsertInput(pasted);
  return true;
}

void EditBox::SetSelectionColours(std::optional<COLORREF> colour, std::optional<int> alpha, bool redraw) {
  selection_colour_ = colour.value_or(selection_colour_);
  selection_alpha_ = alpha.value_or(selection_alpha_);
  if (redraw) Redraw();
}

void EditBox::RefreshLayout() {
  MeasureFont();
  Relayout();
  Redraw();
}

// ---- Caret moves ----

void EditBox::MoveCaret(std::size_t offset, bool extend, bool at_row_end) {
  text_.MoveCaretTo(offset, extend);
  // The row-end flag is kept only when the model put the caret exactly at the requested offset, so
  // a wrapped caret is drawn at the end of its row.
  caret_at_row_end_ = at_row_end && IsMultiLine() && text_.Caret() == offset;
  if (IsMultiLine()) {
    const int first = row_view_.first;
    row_view_.EnsureVisible(CaretRow());
    // The scroll bar is updated only when the view actually scrolled.
    if (row_view_.first != first) UpdateScrollBar();
  } else {
    FollowCaret();
  }
  StartCaretBlink();
  Redraw();
}

void EditBox::MoveVertically(int rows, bool extend) {
  if (!IsMultiLine() || rows_.empty()) return;
  const int row = CaretRow();
  const int target = row + rows;
  // The caret stays put when there is no row above or below.
  if (target < 0 || target >= static_cast<int>(rows_.size())) return;  // nothing past the first or last row
  // The column is a byte count from the row start, not a pixel distance.
  const std::size_t column = text_.Caret() - rows_[row].start;
  const TextRowSpan& span = rows_[target];
  // The same column is clamped to the target row's end and moved forward to a character boundary;
  // with column 5 and a target row spanning 30 to 33, 35 clamps to 33 and the caret is marked at
  // the row end.
  const std::size_t offset = text_.Boundary(std::min(span.start + column, span.end), true);
  MoveCaret(std::min(offset, span.end), extend, offset >= span.end);
}

void EditBox::MoveToRowEdge(bool end, bool extend) {
  if (!IsMultiLine() || rows_.empty()) {
    // A single-line box, or one with no rows yet, goes to the start or end of the whole text.
    MoveCaret(end ? text_.Size() : 0, extend);
    return;
  }
  const TextRowSpan& span = rows_[CaretRow()];
  // Ending at a row end sets the flag so the caret stays on this row rather than at the start of
  // the next.
  MoveCaret(end ? span.end : span.start, extend, end);
}

void EditBox::OnKeyDown(UINT key) {
  if (Disabled()) return;
  // Ctrl counts only without Alt, so AltGr, which reports both, is not taken as a shortcut.
  const bool ctrl = KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU);
  const bool shift = KeyHeld(VK_SHIFT);
  if (ctrl) {
    switch (key) {
      case 'C': OnShortcut(kShortcutCopy); return;
      case 'X': OnShortcut(kShortcutCut); return;
      case 'V': OnShortcut(kShortcutPaste); return;
      case 'A': OnShortcut(kShortcutSelectAll); return;
    }
    // Ctrl+Home and Ctrl+End are shortcuts of a multi-line box only; in a single-line box
    // they fall through to Home and End.
    if (IsMultiLine() && key == VK_HOME) return OnShortcut(kShortcutDocumentStart);
    if (IsMultiLine() && key == VK_END) return OnShortcut(kShortcutDocumentEnd);
  }
  if (shift) {
    switch (key) {
      case VK_RIGHT: OnShortcut(kShortcutSelectRight); return;
      case VK_LEFT: OnShortcut(kShortcutSelectLeft); return;
      case VK_END: OnShortcut(kShortcutSelectEnd); return;
      case VK_HOME: OnShortcut(kShortcutSelectHome); return;
      case VK_UP: OnShortcut(kShortcutSelectUp); return;
      case VK_DOWN: OnShortcut(kShortcutSelectDown); return;
    }
  }
  switch (key) {
    case VK_BACK: Delete(true); break;
    case VK_DELETE: Delete(false); break;
    case VK_LEFT: MoveCaret(text_.PreviousBoundary(text_.Caret()), false); break;
    case VK_RIGHT: MoveCaret(text_.NextBoundary(text_.Caret()), false); break;
    case VK_HOME: MoveToRowEdge(false, false); break;
    case VK_END: MoveToRowEdge(true, false); break;
    case VK_UP: MoveVertically(-1, false); break;
    case VK_DOWN: MoveVertically(1, false); break;
    // Page Up and Page Down scroll by one screen of rows without moving the caret.
    case VK_PRIOR:
    case VK_NEXT:
      if (IsMultiLine()) {
        row_view_.ScrollTo(row_view_.first + (key == VK_NEXT ? row_view_.visible : -row_view_.visible));
        // Scroll positions are 1-based, so the new first row is passed plus one.
        OnScrollPosition(row_view_.first + 1);
        UpdateScrollBar();
      }
      break;
  }
}

void EditBox::OnShortcut(int shortcut) {
  // In password mode every shortcut is ignored, including the selection and caret moves.
  if (Disabled() || text_.Mode() == EditMode::kPassword) return;
  const bool multi = IsMultiLine();
  switch (shortcut) {
    case kShortcutCopy: Copy(); break;
    case kShortcutCut: Cut(); break;
    case kShortcutPaste: Paste(); break;
    case kShortcutSelectRight: MoveCaret(text_.NextBoundary(text_.Caret()), true); break;
    case kShortcutSelectLeft: MoveCaret(text_.PreviousBoundary(text_.Caret()), true); break;
    case kShortcutSelectEnd: MoveToRowEdge(true, true); break;
    case kShortcutSelectHome: MoveToRowEdge(false, true); break;
    case kShortcutSelectAll: SelectAll(); break;
    case kShortcutSelectUp: if (multi) MoveVertically(-1, true); break;
    case kShortcutSelectDown: if (multi) MoveVertically(1, true); break;
    case kShortcutDocumentStart: if (multi) MoveCaret(0, false); break;
    case kShortcutDocumentEnd: if (multi) MoveCaret(text_.Size(), false); break;
  }
}

// ---- Characters ----

void EditBox::OnChar(WPARAM code, LPARAM lparam, bool from_input_method) {
  if (Disabled()) return;
  if (KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU)) {  // Ctrl+letter codes; AltGr (Ctrl+Alt) types
    // The control code is dropped and any partial multi-byte character is discarded.
    chars_.Reset();
    return;
  }
  const HWND host = GetHostWindow();
  const unsigned value = static_cast<unsigned>(code);
  Text character;
  if (IsWindowUnicode(host))
    character = chars_.FeedWideChar(value);
  else if (from_input_method)
    character = chars_.FeedImeChar(value, GetACP());
  else
    character = chars_.FeedAnsiChar(value, GetACP());
  // The feeders return nothing until a whole character is collected, such as the second byte of a
  // double-byte character.
  if (character.empty()) return;
  // A filter routine that returns 0 refuses the character.
  if (char_filter_ && RoutineCall(char_filter_, {GetIndex(), CharacterCode(character)}) == 0) return;
  // Input-method characters and WM_CHAR with lParam 1 go to the batch queue instead of being
  // inserted one at a time.
  if (from_input_method || lparam == 1) {
    QueueInputMethodText(character);
    return;
  }
  // Enter adds a CRLF line break in a multi-line box and is dropped in a single-line box.
  if (character == "\r") {
    if (IsMultiLine()) InsertInput("\r\n");
    return;
  }
  InsertInput(character);  // control characters are refused there
}

void EditBox::QueueInputMethodText(const Text& bytes) {
  pending_text_ += bytes;
  // Each new character marks the batch busy, which delays the flush by one more timer tick.
  pending_busy_ = true;
  // The timer is started only once per batch.
  if (!pending_timer_) pending_timer_ = StartTimer(kPendingTextMs);
}

void EditBox::FlushPendingText() {
  // The timer stops before inserting, so a batch is never inserted twice.
  StopTimer(pending_timer_);
  pending_busy_ = false;
  Text batch = std::move(pending_text_);
  // A moved-from string has an unspecified value, so it is cleared to make the queue surely empty.
  pending_text_.clear();
  // In numeric mode the batch is filtered first and may end up empty.
  if (text_.Mode() == EditMode::kNumeric) batch = NumericBatch(batch);
  if (!batch.empty()) InsertInput(batch);
}

void EditBox::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer id of 0 means no timer is running, so it never matches.
  if (id != 0 && id == blink_timer_) {
    caret_on_ = !caret_on_;
    Redraw();
  } else if (id != 0 && id == pending_timer_) {
    // A batch waits one more tick after its last character.
    if (pending_busy_)
      pending_busy_ = false;
    else
      FlushPendingText();
  }
}

// ---- Layout ----

void EditBox::MeasureFont() {
  // Cached widths belong to the old font, so they are dropped along with the old measurer.
  advances_.clear();
  measurer_ = std::make_unique<TextMeasurer>(GetFont());
  // The width and height of one full-width character, with the font size, give the metrics for
  // layout, drawing and hit tests.
  const RectF wide = measurer_->Measure("国");
  metrics_ = MakeEditMetrics(static_cast<float>(GetFont().size), wide.width, wide.height);
}

float EditBox::MeasureWidth(const Text& character) {
  auto found = advances_.find(character);
  if (found != advances_.end()) return found->second;
  // Without a measurer the width is 0, and that 0 is cached like any other width.
  const float width = measurer_ ? measurer_->Measure(character).width : 0;
  advances_.emplace(character, width);
  return width;
}

float EditBox::TextAreaWidth() const {
  const int bar = IsMultiLine() && scroll_bar_on_ ? kEditScrollBarWidth : 0;
  // The area excludes the borders, 4 pixels of padding and the scroll bar; a 200-pixel box with
  // border 1 and no bar gives 194.
  return static_cast<float>(BoxWidth() - 2 * border_ - 4 - bar);
}

void EditBox::Relayout() {
  positions_ = CharacterPositions(text_.DisplayText(), text_.Types(),
                                  [this](const Text& character) { return MeasureWidth(character); },
                                  metrics_.half_width);
  if (!IsMultiLine()) {
    FollowCaret();
    return;
  }
  // Rows wrap by a byte budget per row, taken from the text area width and the half-width advance.
  rows_ = WrapRows(text_.Content(), text_.Types(), BytesPerRow(TextAreaWidth(), metrics_.half_width));
  row_view_.total = static_cast<int>(rows_.size());
  row_view_.visible = VisibleRowCount(static_cast<float>(BoxHeight() - 2 * border_ - 4), Pitch());
  // Scrolling to the current first row clamps it to the new row count when the text got shorter.
  row_view_.ScrollTo(row_view_.first);
  UpdateScrollBar();
}

void EditBox::FollowCaret() {
  if (IsMultiLine()) return;
  // Keeps the horizontal window around the caret, starting from the current window so the view
  // does not jump.
  line_view_ = ::FollowCaret(positions_, line_view_.start, text_.Caret(), TextAreaWidth(),
                             [this](std::size_t offset, bool forward) { return text_.Boundary(offset, forward); });
}

void EditBox::UpdateScrollBar() {
  if (!scroll_bar_on_ || !scroll_bar_.IsCreated()) return;
  // The range and position are 1-based and the page is the number of visible rows.
  scroll_bar_.SetScrollRange(1, row_view_.BarMaximum(), 1, row_view_.visible, std::nullopt, 1);
  scroll_bar_.ScrollPos(row_view_.first + 1);
}

void EditBox::OnScrollPosition(int position) {
  row_view_.ScrollTo(position - 1);
  // The caret blinks only while its row is on screen.
  if (row_view_.Shows(CaretRow()))
    StartCaretBlink();
  else
    StopCaretBlink();  // the caret's row scrolled out: no caret
  Redraw();
}

float EditBox::LineX() const {
  if (positions_.empty()) return static_cast<float>(border_ + 1);
  // The width of the visible slice only, so alignment works on what is shown.
  const float text_width = positions_[line_view_.end] - positions_[line_view_.start];
  switch (alignment_) {
    // Centered: with width 100, border 1 and text 40.6 wide, 2 + trunc((96 - 40) / 2) gives 30.
    // Right-aligned gives 100 - 40.6 - 2 = 57.4.
    case 1: return border_ + 1 + std::trunc((BoxWidth() - 2 * border_ - 2 - std::trunc(text_width)) / 2.0f);
    case 2: return BoxWidth() - text_width - border_ - 1;
    default: return static_cast<float>(border_ + 1);
  }
}

float EditBox::TextTop() const {
  if (IsMultiLine()) return static_cast<float>(border_ + 2);
  // A single line is centered vertically but never placed above the border; height 30 with line
  // height 16 gives 7.
  return std::max(static_cast<float>(border_), std::floor((BoxHeight() - metrics_.line_height) / 2.0f));
}

float EditBox::RowTop(int row) const {
  // Rows above the first visible row get tops above the text area.
  return static_cast<float>(border_ + 2 + (row - row_view_.first) * Pitch());
}

// The row-end flag decides between the end of one row and the start of the next when both share
// the caret offset.
int EditBox::CaretRow() const { return RowOfOffset(rows_, text_.Caret(), caret_at_row_end_); }

float EditBox::XOfOffset(std::size_t offset) const {
  if (positions_.empty() || (IsMultiLine() && rows_.empty())) return static_cast<float>(border_ + 1);
  // Offsets past the text are clamped to the last entry of positions_.
  offset = std::min(offset, positions_.size() - 1);
  if (!IsMultiLine()) return LineX() + positions_[offset] - positions_[line_view_.start];
  // The row-end flag applies only to the caret's own offset; other offsets are placed by their
  // offset alone.
  const bool row_end = offset == text_.Caret() && caret_at_row_end_;
  const TextRowSpan& span = rows_[RowOfOffset(rows_, offset, row_end)];
  return border_ + 2 + positions_[offset] - positions_[span.start];
}

POINT EditBox::CaretPoint() const {
  // The caret is clamped inside the borders, even when the box is narrower than both borders.
  const float x = std::clamp(XOfOffset(text_.Caret()), static_cast<float>(border_ + 1),
                             static_cast<float>(std::max(border_ + 1, BoxWidth() - border_ - 1)));
  const float y = IsMultiLine() ? RowTop(CaretRow()) : TextTop();
  return {static_cast<LONG>(x), static_cast<LONG>(y)};
}

bool EditBox::CaretShown() const {
  return focused_ && caret_on_ && (!IsMultiLine() || row_view_.Shows(CaretRow()));
}

std::size_t EditBox::OffsetAtPoint(int x, int y) {
  // Mouse points come in host coordinates and are made local to the box.
  const float local_x = static_cast<float>(x - GetX());
  const float local_y = static_cast<float>(y - GetY());
  const auto boundary = [this](std::size_t offset) { return text_.IsBoundary(offset); };
  if (!IsMultiLine()) {
    // Beyond either edge while text hides there: one character further, so a drag scrolls.
    if (local_x < border_ && line_view_.start > 0) return text_.PreviousBoundary(line_view_.start);
    if (local_x > BoxWidth() - border_ && line_view_.end < text_.Size()) return text_.NextBoundary(line_view_.end);
    return OffsetAtX(positions_, line_view_.start, line_view_.end, local_x - LineX(), boundary);
  }
  if (rows_.empty()) return 0;
  const int row = RowAtY(row_view_, local_y, static_cast<float>(border_ + 2), Pitch(), metrics_.line_height);
  const TextRowSpan& span = rows_[row];
  const std::size_t offset = OffsetAtX(positions_, span.start, span.end, local_x - border_ - 2, boundary);
  // Hit testing also sets the row-end flag, so a click past a wrapped row puts the caret at that
  // row's end.
  caret_at_row_end_ = offset == span.end;
  return offset;
}

void EditBox::PlaceCaretAtPoint(int x, int y, bool extend) {
  const std::size_t offset = OffsetAtPoint(x, y);
  // OffsetAtPoint has just set caret_at_row_end_, which is why it is called before reading the
  // flag.
  MoveCaret(offset, extend, caret_at_row_end_);
}

// ---- Messages ----

// A typed character, a key, a shortcut or a click acts on the text at once; input-method
// characters still waiting for their batch came first, so they go in before it.
static bool ActsOnTheTextAtOnce(UINT message, LPARAM lparam) {
  // Used before dispatch so characters still queued from the input method go in before a typed
  // key, a click or a shortcut.
  switch (message) {
    case WM_CHAR: return lparam != 1;  // lParam 1: a character from the input method
    case WM_KEYDOWN:
    case WM_HOTKEY:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return true;
  }
  return false;
}

LRESULT EditBox::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Flushing comes before the message's own handling, so queued text lands before any caret move
  // or edit that the message makes.
  if (!pending_text_.empty() && ActsOnTheTextAtOnce(message, lparam)) FlushPendingText();
  switch (message) {
    case WM_SETFOCUS:
      focused_ = true;
      // The input method is loaded when the box first takes the focus, not when the program
      // starts.
      LoadInputMethod();  // composition can start from here on
      StartCaretBlink();
      Redraw();
      break;
    case WM_KILLFOCUS:
      focused_ = hover_ = false;
      EndDrag();
      // Queued characters are inserted before focus leaves, so none are lost.
      if (!pending_text_.empty()) FlushPendingText();
      chars_.Reset();
      StopCaretBlink();
      Redraw();
      break;
    case WM_KEYDOWN: {
      // The key is handled only when the element handler returns nonzero; that answer is returned
      // directly, so the handler is not called a second time.
      const LRESULT answer = OnElementMessage(window, message, wparam, lparam);
      if (answer != 0) OnKeyDown(static_cast<UINT>(wparam));
      return answer;
    }
    case WM_CHAR:
      OnChar(wparam, lparam, false);
      return 0;
    case WM_IME_CHAR:
      OnChar(wparam, lparam, true);
      return 0;  // taken: no default processing into two WM_CHARs
    case WM_IME_COMPOSITION:
      PlaceCompositionWindow();
      // The composition window is placed at the caret on each composition update.
      return 1;
    case WM_HOTKEY:
      OnShortcut(static_cast<int>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftDown(lparam);
      break;
    case WM_MOUSEMOVE:
      if (dragging_) PlaceCaretAtPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), true);
      break;
    case WM_LBUTTONUP:
      EndDrag();
      break;
    case WM_LBUTTONDBLCLK:
      if (!IsMultiLine()) SelectAll();
      break;
    case WM_MOUSEWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wparam));
      break;
    case WM_MOUSEHOVER:
      hover_ = true;
      Redraw();
      break;
    case WM_MOUSELEAVE:
      hover_ = false;
      EndDrag();
      Redraw();
      break;
    case WM_SIZE:
      if (scroll_bar_on_ && scroll_bar_.IsCreated())
        scroll_bar_.SetBounds(BoxWidth() - kEditScrollBarWidth, 2, kEditScrollBarWidth - 2, std::max(0, BoxHeight() - 4));
      Relayout();
      break;
  }
  return OnElementMessage(window, message, wparam, lparam);
}

void EditBox::OnLeftDown(LPARAM lparam) {
  StopCaretBlink();
  // Shift+click extends the selection from its anchor.
  PlaceCaretAtPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), KeyHeld(VK_SHIFT));
  // Captured, the box keeps getting mouse moves for the drag outside its bounds.
  SetCapturedElement(GetHostWindow(), GetIndex());
  dragging_ = true;
  StartCaretBlink();
  Redraw();
}

void EditBox::OnWheel(int delta) {
  if (!IsMultiLine()) return;
  // Each wheel message scrolls one row whatever the delta's size; a negative delta scrolls down.
  const int rows = delta < 0 ? 1 : -1;
  row_view_.ScrollTo(row_view_.first + rows);
  UpdateScrollBar();
  OnScrollPosition(row_view_.first + 1);
}

void EditBox::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  ElementTable* elements = ElementsOf(GetHostWindow());
  // Capture is released only when this box holds it.
  if (elements && elements->tracked.captured == GetIndex()) ClearCapturedElement(GetHostWindow());
}

void EditBox::PlaceCompositionWindow() {
  const InputMethod& ime = LoadInputMethod();
  if (!ime.ready()) return;
  const HWND host = GetHostWindow();
  HIMC context = ime.get_context(host);
  if (!context) return;
  COMPOSITIONFORM form = {};
  const bool read = ime.get_composition_window(context, &form) != FALSE;
  // A position the input method forces is left alone; otherwise the window is placed at the caret.
  if (!read || !(form.dwStyle & CFS_FORCE_POSITION)) {
    const POINT caret = CaretPoint();
    form.dwStyle = CFS_POINT;
    const float scale = ScaleOf(GetHostWindow());  // the system places it in device pixels
    // Box-local caret points are turned into host coordinates and then into device pixels.
    form.ptCurrentPos = {ToDevice(GetX() + caret.x, scale), ToDevice(GetY() + caret.y, scale)};
    ime.set_composition_window(context, &form);
  }
  // Every context taken with get_context is released before returning.
  ime.release_context(host, context);
}

// ---- Timers and lifetime ----

void EditBox::StartCaretBlink() {
  if (!focused_) return;
  caret_on_ = true;
  // Restarting the timer shows the caret for a full period right after each move or edit.
  StopTimer(blink_timer_);
  blink_timer_ = StartTimer(kCaretBlinkMs);
}

void EditBox::StopCaretBlink() {
  StopTimer(blink_timer_);
  caret_on_ = false;
}

void EditBox::OnDestroyed() { ResetEditBox(); }

// Returns the box to its default state, both when creation fails and after destruction.
void EditBox::ResetEditBox() {
  StopTimer(blink_timer_);
  StopTimer(pending_timer_);
  text_ = EditText();
  chars_.Reset();
  measurer_.reset();
  advances_.clear();
  positions_.clear();
  line_view_ = {};
  rows_.clear();
  row_view_ = {};
  caret_at_row_end_ = false;
  scroll_bar_on_ = false;
  pending_text_.clear();
  pending_busy_ = false;
  focused_ = hover_ = dragging_ = caret_on_ = false;
  modified_ = false;
  in_change_routine_ = false;
}

// ---- Painting ----

void EditBox::Paint(int reason) {
  // Other paint reasons are ignored.
  if (reason != kPaintBufferOnly && reason != kPaintAndPresent) return;
  // A box painted before any layout gets one now.
  if (positions_.empty()) Relayout();
  // The argument says whether this paint will be presented.
  Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly);
  if (!buffer) return;
  {
    BufferCanvas canvas(*buffer);
    if (canvas.ready()) {
      Graphics& graphics = canvas.graphics();
      const int width = BoxWidth(), height = BoxHeight();
      graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
      DrawFrame(graphics, width, height);
      // The text area: (b + 1, b + 1) and (width - 2b - 1) x (height - 2b - 1).
      graphics.SetClipRectI(border_ + 1, border_ + 1, width - 2 * border_ - 1, height - 2 * border_ - 1);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      // The selection goes first so text draws over it and the caret over both.
      DrawSelection(graphics);
      DrawRows(graphics);
      DrawCaret(graphics);
      graphics.ResetClip();
      // The plain border is drawn after the clip is reset, so it lands on the outer pixel edge.
      if (!Skin().IsLoaded() && plain_border_) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        Pen pen;
        if (pen.CreatePen1(ColorToArgb(border_colour_, 200), 1.0f))
          graphics.DrawRectangle(pen, 0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
      }
    }
  }
  if (reason == kPaintAndPresent) Present();
}

void EditBox::DrawFrame(Graphics& graphics, int width, int height) {
  const bool skinned = Skin().IsLoaded();
  StateImage skin;
  if (skinned) GetSkin(skin);
  // The interior: with a skin, the rectangle at (b - 1, b - 1) of (width - b - 1) x
  // (height - b - 1) with rounded corners of the skin's corner size, which also clips the
  // background; without one, the whole control.
  GraphicsPath interior;
  // Without a path there is no background fill; the skin is still drawn.
  bool shaped = interior.CreatePath() &&
                (skinned ? interior.AddPathRoundedOutline(border_ - 1, border_ - 1, width - border_ - 1,
                                                          height - border_ - 1, skin.GetCornerSize())
                         : interior.AddPathRectangleI(0, 0, width, height));
  SolidBrush back;
  // A negative back colour or an alpha below 1 leaves the background unfilled.
  if (shaped && BackColour() >= 0 && BackAlpha() >= 1 && back.CreateSolidFill(ColorToArgb(BackColour(), BackAlpha()))) {
    if (skinned) graphics.SetClipPath(interior, Gdiplus::CombineModeIntersect);
    graphics.FillPath(back, interior);
    graphics.ResetClip();
  }
  if (!skinned) return;
  skin.SetBounds(0, 0, width, height);
  // One skin state is drawn, chosen in the order disabled, focused, hovered, normal.
  if (Disabled())
    skin.DrawDisabled(graphics);
  else if (focused_)
    skin.DrawPressed(graphics);
  else if (hover_)
    skin.DrawHover(graphics);
  else
    skin.DrawNormal(graphics);
}

void EditBox::DrawSelection(Graphics& graphics) {
  if (!focused_ || !text_.HasSelection()) return;  // shown only while the box has the focus
  SolidBrush brush;
  if (!brush.CreateSolidFill(ColorToArgb(selection_colour_, selection_alpha_))) return;
  const std::size_t from = text_.SelectionStart(), to = text_.SelectionEnd();
  const float height = static_cast<float>(metrics_.line_height);
  if (!IsMultiLine()) {
    // A single line shows only the selected part inside the visible window.
    const std::size_t start = std::max(from, line_view_.start), end = std::min(to, line_view_.end);
    if (start < end)
      graphics.FillRectangle(brush, XOfOffset(start), TextTop(), XOfOffset(end) - XOfOffset(start), height);
    return;
  }
  // Only visible rows that exist are drawn, whether the view runs past the last row or not.
  for (int row = row_view_.first; row <= row_view_.Last() && row < static_cast<int>(rows_.size()); ++row) {
    const TextRowSpan& span = rows_[row];
    const std::size_t start = std::max(from, span.start), end = std::min(to, span.end);
    const float left = border_ + 2 + positions_[start] - positions_[span.start];
    float width = start < end ? positions_[end] - positions_[start] : 0;
    // A row ending at a CR inside the selection gets a half-width block to show the selected line
    // break.
    const bool break_selected = to > span.end && from <= span.end && span.end < text_.Size() &&
                                text_.Content()[span.end] == '\r';
    if (break_selected) width += metrics_.half_width;  // the selected line break
    if (width > 0) graphics.FillRectangle(brush, left, RowTop(row), width, height);
  }
}

void EditBox::DrawRows(Graphics& graphics) {
  if (!measurer_ || positions_.empty()) return;
  const Text shown = text_.DisplayText();
  const FontSpec& font = GetFont();
  SolidBrush brush;
  brush.CreateSolidFill(ColorToArgb(font.colour, 254));
  const float height = static_cast<float>(metrics_.line_height + 4);
  auto draw = [&](std::size_t start, std::size_t end, float x, float y) {
    if (start >= end) return;
    const Text piece = shown.substr(start, end - start);
    // The layout box is one font size wider than the text and 4 pixels taller than a line, so the
    // last glyph is not clipped.
    const RectF layout{x, y, positions_[end] - positions_[start] + metrics_.font_size, height};
    // Glow text is drawn by DrawControlText; without glow, text is drawn only when the measurer is
    // ready.
    if (font.glow)
      DrawControlText(graphics, piece, font, layout, measurer_->format);
    else if (measurer_->ready)
      graphics.DrawString(piece, measurer_->font, brush, layout, &measurer_->format);
  };
  if (!IsMultiLine()) {
    draw(line_view_.start, line_view_.end, LineX(), TextTop());
    return;
  }
  // Each row starts 2 pixels inside the border at its own top.
  for (int row = row_view_.first; row <= row_view_.Last() && row < static_cast<int>(rows_.size()); ++row)
    draw(rows_[row].start, rows_[row].end, static_cast<float>(border_ + 2), RowTop(row));
}

void EditBox::DrawCaret(Graphics& graphics) {
  if (!CaretShown()) return;
  SolidBrush brush;
  if (!brush.CreateSolidFill(ColorToArgb(0, 254))) return;
  const POINT caret = CaretPoint();
  // The caret is 1 pixel wide, font size plus 2 pixels tall, one more with glow, and starts 1
  // pixel above the text top.
  const int length = GetFont().size + 2 + (GetFont().glow ? 1 : 0);
  graphics.FillRectangleI(brush, caret.x, caret.y - 1, 1, length);
}
