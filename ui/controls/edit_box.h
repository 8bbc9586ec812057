#pragma once
// The drawn text-entry control, single-line (the installer's folder field) or multi-line
// with an embedded scroll bar. It keeps GBK text with a caret and a selection (EditText),
// takes keys, shortcuts, mouse drags, the clipboard and input-method characters, lays its
// text out (edit_layout) and paints text, selection and a blinking caret into its buffer.
//
// Shortcuts (Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A, Shift+moves) are read from the box's own key
// messages while it has the focus; they are never registered as system-wide hot keys,
// which would take them from every other program and fail where another holds them.
#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "draw/font.h"
#include "draw/graphics.h"
#include "draw/text.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_layout.h"
#include "ui/controls/edit_text.h"
#include "ui/controls/scroll_bar.h"

// Shortcut numbers: what each key combination does (OnShortcut, and WM_HOTKEY with the id).
enum EditShortcut {
  kShortcutCopy = 1,
  kShortcutCut = 2,
  kShortcutPaste = 3,
  kShortcutSelectRight = 4,
  kShortcutSelectLeft = 5,
  kShortcutSelectEnd = 6,
  kShortcutSelectHome = 7,
  kShortcutSelectAll = 8,
  kShortcutSelectUp = 9,      // multi-line only
  kShortcutSelectDown = 10,   // multi-line only
  kShortcutDocumentStart = 11,  // multi-line only
  kShortcutDocumentEnd = 12,    // multi-line only
};

constexpr UINT kCaretBlinkMs = 500;
constexpr UINT kPendingTextMs = 20;
constexpr int kEditScrollBarWidth = 14;

struct TextMeasurer;

class EditBox : public Control {
 public:
  struct Options {
    int parent = 0;
    int x = 0, y = 0, width = 200, height = 160;
    Text text;
    COLORREF back_colour = 0xFFFFFF;
    int back_alpha = 200;
    bool plain_border = true;  // a one-pixel border when there is no skin
    COLORREF border_colour = 0;
    const StateImage* skin = nullptr;
    int input_mode = 0;  // 1 read-only, 2 password, 3 numeric, 4 letters, other plain
    COLORREF selection_colour = 0xFF8800;
    int selection_alpha = 180;
    bool multi_line = false;
    int row_spacing = 0;
    bool scroll_bar = false;  // multi-line: an auto-hide bar at the right edge
    int alignment = 0;        // single-line: 0 left, 1 centre, 2 right
    bool scroll_bar_rounded = true;
  };
  EditBox();
  ~EditBox() override;

  // The element number (the existing one when created already); 0 when `host` is not a
  // skinned window.
  int Create(HWND host, const Options& options);

  // The whole text. Setting it is the program's: it is not refused by read-only mode.
  const Text& Content() const { return text_.Content(); }
  // Replaces the text, runs the change routine and, unless `redraw` is false, repaints.
  Text SetContent(const Text& text, bool redraw = true);
  // Moves the caret to the end and inserts there, as typed text is inserted.
  void AppendText(const Text& text);
  // An odd size becomes even (a byte is half the size wide); the text is laid out again.
  void SetFont(const FontSpec& font);

  Text GetSelectedText() const;
  void SelectAll();
  // Single-line: selects `count` bytes from byte `start` (1-based); both ends move off the
  // middle of a character.
  void SetSelection(int start, int count);
  // Selects from byte offset `anchor` to `caret` (0-based, moved onto boundaries), in
  // either kind of box.
  void SelectRange(std::size_t anchor, std::size_t caret);
  bool Copy();
  bool Cut();
  bool Paste();
  void SetOnChange(Routine routine) { on_change_ = std::move(routine); }
  // Called with (element number, character code) before a character is taken; 0 refuses.
  void SetCharFilter(Routine routine) { char_filter_ = std::move(routine); }
  void SetSelectionColours(std::optional<COLORREF> colour, std::optional<int> alpha, bool redraw = false);
  bool IsMultiLine() const { return text_.MultiLine(); }
  // A password's text is never handed to a reader.
  ElementFacts Facts() const override {
    ElementFacts facts{ElementRole::kEditableText};
    if (text_.Mode() != EditMode::kPassword) facts.value = Content();
    facts.read_only = text_.ReadOnly();
    return facts;
  }
  // Set by every insertion or deletion since creation.
  bool Modified() const { return modified_; }
  void RefreshLayout();

  // Key handling: navigation and deletion keys, and the shortcuts by number.
  void OnKeyDown(UINT key);
  void OnShortcut(int shortcut);
  // A character from WM_CHAR (or WM_IME_CHAR with `from_input_method`).
  void OnChar(WPARAM code, LPARAM lparam, bool from_input_method);

  void Paint(int reason) override;
  void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time) override;
  void OnScrollPosition(int position) override;

  // What the box shows, for callers and tests.
  const EditText& Model() const { return text_; }
  const EditMetrics& Metrics() const { return metrics_; }
  POINT CaretPoint() const;  // control coordinates of the caret's top
  bool CaretShown() const;   // focused, blinking on and inside the view
  std::size_t ViewStart() const { return line_view_.start; }
  const RowView& Rows() const { return row_view_; }
  int CaretRow() const;
  const std::vector<TextRowSpan>& RowSpans() const { return rows_; }
  ScrollBar& Bar() { return scroll_bar_; }
  UINT_PTR BlinkTimer() const { return blink_timer_; }
  UINT_PTR PendingTimer() const { return pending_timer_; }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;

 private:
  // Editing through the model, with the change routine run once per change.
  void InsertInput(const Text& bytes);
  void ApplyChange(const EditChange& change);
  void RunChangeRoutine();
  void Delete(bool backward);
  void MoveCaret(std::size_t offset, bool extend, bool at_row_end = false);
  void MoveVertically(int rows, bool extend);
  void MoveToRowEdge(bool end, bool extend);
  // Layout: metrics, positions, the single-line view or the rows, the scroll bar.
  void MeasureFont();
  float MeasureWidth(const Text& text);
  void Relayout();
  void FollowCaret();
  void UpdateScrollBar();
  int BoxWidth() const { return GetHostRect().right - GetHostRect().left; }
  int BoxHeight() const { return GetHostRect().bottom - GetHostRect().top; }
  float TextAreaWidth() const;
  float LineX() const;  // single-line: x of the shown text's start
  float TextTop() const;
  int Pitch() const { return metrics_.line_height + row_spacing_; }
  float RowTop(int row) const;
  float XOfOffset(std::size_t offset) const;
  std::size_t OffsetAtPoint(int x, int y);
  void PlaceCaretAtPoint(int x, int y, bool extend);
  // Painting.
  void DrawFrame(Graphics& graphics, int width, int height);
  void DrawSelection(Graphics& graphics);
  void DrawRows(Graphics& graphics);
  void DrawCaret(Graphics& graphics);
  // Timers and focus.
  void StartCaretBlink();
  void StopCaretBlink();
  void QueueInputMethodText(const Text& bytes);
  void FlushPendingText();
  void PlaceCompositionWindow();
  void OnLeftDown(LPARAM lparam);
  void OnWheel(int delta);
  void EndDrag();
  void ResetEditBox();

  EditText text_;
  CharAssembler chars_;
  EditMetrics metrics_;
  std::unique_ptr<TextMeasurer> measurer_;  // the font, a format and a graphics to measure on
  std::map<Text, float> advances_;          // measured characters of the current font
  std::vector<float> positions_;    // x of every offset of the shown text
  LineView line_view_;
  std::vector<TextRowSpan> rows_;
  RowView row_view_;
  bool caret_at_row_end_ = false;
  ScrollBar scroll_bar_;
  bool scroll_bar_on_ = false;
  bool scroll_bar_rounded_ = true;
  int row_spacing_ = 0;
  int alignment_ = 0;
  int border_ = 1;
  bool plain_border_ = true;
  COLORREF border_colour_ = 0;
  COLORREF selection_colour_ = 0xFF8800;
  int selection_alpha_ = 180;
  bool focused_ = false;
  bool hover_ = false;
  bool dragging_ = false;
  bool caret_on_ = false;
  UINT_PTR blink_timer_ = 0;
  UINT_PTR pending_timer_ = 0;
  Text pending_text_;
  bool pending_busy_ = false;
  Routine on_change_;
  Routine char_filter_;
  bool in_change_routine_ = false;
  bool modified_ = false;
};
