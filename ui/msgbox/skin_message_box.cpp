#include "ui/msgbox/skin_message_box.h"

#include <algorithm>
#include <cmath>

#include "draw/font.h"
#include "ui/core/display_scale.h"
#include "ui/core/keyboard_state.h"
#include "ui/msgbox/line_breaks.h"
#include "ui/msgbox/msgbox_pictures.h"
#include "ui/window/accessibility.h"
#include "ui/window/skin_atlas.h"

namespace {

constexpr int kMaxBoxWidth = 600;
constexpr int kMinBoxHeight = 150;
constexpr int kTextMarginX = 88;   // icon column and right margin around the message
constexpr int kTextMarginY = 90;   // caption band, bar and margins around the message
constexpr int kWidenStep = 40;     // how much wider a box too tall for the work area tries
constexpr int kButtonWidth = 80;
constexpr int kScrollBarWidth = 12;  // the scrolling message's bar
constexpr int kScrollBarSpace = 16;  // what the label gives up for it
constexpr int kScrollSlack = 4;      // below the last line, so its descenders show
constexpr COLORREF kButtonTint = 0xDDCA22;
constexpr char kCountdownOpen[] = "【倒计时：";
constexpr char kCountdownClose[] = "】";

// The font of the box's message: the control font at size 14, with a light grey glow.
FontSpec MessageFont() {
  FontSpec font;
  font.size = 14;
  font.glow = true;
  font.glow_colour = 0xC0C0C0;
  return font;
}

// A memory DC compatible with the screen, deleted with the object.
class ScreenCompatibleDc {
 public:
  ScreenCompatibleDc() {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
  }
  ~ScreenCompatibleDc() {
    if (dc_) DeleteDC(dc_);
  }
  ScreenCompatibleDc(const ScreenCompatibleDc&) = delete;
  ScreenCompatibleDc& operator=(const ScreenCompatibleDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_ = nullptr;
};

// Measures text on a memory DC compatible with the screen, with text rendering hint 3, in
// the family the label will draw with (a missing one falls back as there), at the font's
// size times `scale`: as the label draws it at that scale. One object measures many lines.
class TextMeasurer {
 public:
  TextMeasurer(const FontSpec& spec, float scale) : scale_(scale > 0 ? scale : 1.0f) {
    ready_ = dc_.get() && graphics_.CreateFromHdc(dc_.get()) &&
             font_.CreateFromFamilyName(DrawableFamily(spec.family), static_cast<float>(spec.size) * scale_, spec.style);
    if (ready_) graphics_.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  }
  // The size in units of `text` laid out `wrap_width` units wide (0: on one line).
  std::optional<RectF> Measure(const Text& text, int wrap_width) {
    RectF box{};
    RectF layout{0, 0, wrap_width > 0 ? wrap_width * scale_ : 0.0f, 0};
    if (!ready_ || !graphics_.MeasureString(text, font_, layout, nullptr, box)) return std::nullopt;
    return RectF{0, 0, box.width / scale_, box.height / scale_};
  }
  // The width of one line in units, rounded up: a line this wide is drawn whole.
  int LineWidth(const Text& text) {
    std::optional<RectF> box = Measure(text, 0);
    return box ? static_cast<int>(std::ceil(box->width)) : 0;
  }

 private:
  float scale_;
  ScreenCompatibleDc dc_;
  Graphics graphics_;
  Font font_;
  bool ready_ = false;
};

// Room a wrapped line leaves at its end: GDI+ lays a line out in a rectangle a little
// differently from the same line measured alone, and must not break it again.
constexpr int kWrapSlack = 2;

int Truncate(double value) { return static_cast<int>(value); }

MessageBoxPool* g_current_pool = nullptr;

VOID CALLBACK CountdownTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
  SkinMessageBox* box = g_current_pool ? g_current_pool->OfWindow(window) : nullptr;
  if (box) box->OnCountdownTick();
  else KillTimer(window, kCountdownTimerId);  // a tick for a box that is gone
}

// The cells of a strip cut by its key colour.
std::vector<ByteSet> Cells(const ByteSet& strip, COLORREF key) {
  SkinAtlas atlas;
  std::vector<ByteSet> cells;
  for (int n = 1, count = atlas.Load(strip, key); n <= count; ++n) cells.push_back(atlas.GetPiece(n));
  return cells;
}

// The cells of the drawing of `pictures` for a display of `scale`; `picture_scale` gets
// the scale that drawing was made for.
std::vector<ByteSet> CellsFor(const PictureSet& pictures, float scale, COLORREF key, float& picture_scale) {
  const PictureVariant* variant = pictures.Pick(scale);
  picture_scale = variant ? variant->scale : 1.0f;
  return variant ? Cells(variant->Copy(), key) : std::vector<ByteSet>();
}

// The scale of the display a new box opens on: its owner's when the owner is a skinned
// window (the box opens over it), else the screen's.
float ScaleForNewBox(HWND owner) {
  if (owner && ElementsOf(owner)) return ScaleOf(owner);
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0f : 1.0f;
}

bool Contains(int style, int value) { return (style | value) == style; }

// The layout of a style word, by the tests in the order 3, 2, 5, 4, 1.
int LayoutOf(int style) {
  for (int layout : {3, 2, 5, 4, 1})
    if (Contains(style, layout)) return layout;
  return 0;
}

}  // namespace

int MeasureTextWidth(const Text& text, const FontSpec& font, float scale) {
  std::optional<RectF> box = TextMeasurer(font, scale).Measure(text, 0);
  return static_cast<int>(std::floor(box ? box->width : 0.0f)) + 1;
}

TextExtent MeasureTextBlock(const Text& text, const FontSpec& font, int wrap_width, float scale) {
  std::optional<RectF> box = TextMeasurer(font, scale).Measure(text, std::max(wrap_width, 1));
  return box ? TextExtent{Truncate(box->width), Truncate(box->height)} : TextExtent{};
}

Text WrapMessage(const Text& message, const FontSpec& font, int width, float scale) {
  TextMeasurer measurer(font, scale);
  return BreakLines(message, width - kWrapSlack, [&](const Text& line) { return measurer.LineWidth(line); });
}

namespace {
bool g_work_area_overridden = false;
RECT g_work_area_override = {};
}  // namespace

void SetWorkAreaOverride(const RECT* area) {
  g_work_area_overridden = area != nullptr;
  if (area) g_work_area_override = *area;
}

RECT WorkArea() {
  if (g_work_area_overridden) return g_work_area_override;
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

std::vector<Text> ButtonCaptions(int style) {
  switch (LayoutOf(style)) {
    case 3: return {"取消", "是", "否"};
    case 2: return {"放弃", "重试", "忽略"};
    case 5: return {"重试", "取消"};
    case 4: return {"是", "否"};
    case 1: return {"确定", "取消"};
    default: return {"确定"};
  }
}

int ButtonResult(int style, int number) {
  static const int kResults[6][3] = {
      {kBoxOk, kBoxOk, kBoxOk},              // layout 0
      {kBoxOk, kBoxCancel, kBoxOk},          // layout 1
      {kBoxAbort, kBoxRetry, kBoxIgnore},    // layout 2
      {kBoxCancel, kBoxYes, kBoxNo},         // layout 3
      {kBoxYes, kBoxNo, kBoxOk},             // layout 4
      {kBoxRetry, kBoxCancel, kBoxOk},       // layout 5
  };
  if (number < 1 || number > 3) return kBoxClosed;
  return kResults[LayoutOf(style)][number - 1];
}

BoxIcon IconOf(int style) {
  if (Contains(style, MB_ICONINFORMATION)) return {2, MB_ICONASTERISK};
  if (Contains(style, MB_ICONEXCLAMATION) || Contains(style, MB_ICONHAND)) return {3, MB_ICONEXCLAMATION};
  if (Contains(style, MB_ICONQUESTION)) return {1, MB_ICONEXCLAMATION};
  return {0, MB_ICONASTERISK};
}

BoxGeometry LayOutBox(const BoxTexts& texts, const RECT& reference, const RECT& work_area) {
  BoxGeometry box;
  const int area_width = std::max<int>(work_area.right - work_area.left, 1);
  const int area_height = std::max<int>(work_area.bottom - work_area.top, 1);
  const Text& message = texts.message;
  const FontSpec& font = texts.message_font;
  box.check_width = MeasureTextWidth(texts.check_text, texts.check_font) + 20;
  int width = box.check_width + 20 + 280;
  width = std::min(std::max(width, MeasureTextWidth(message, font, texts.scale) + kTextMarginX), kMaxBoxWidth);
  // Measured as the label will show it: broken into lines at this width and this scale.
  auto height_for = [&](int w) {
    const int room = w - kTextMarginX;
    const Text lines = WrapMessage(message, font, room, texts.scale);
    return std::max(MeasureTextBlock(lines, font, room + kWrapSlack, texts.scale).height + kTextMarginY, kMinBoxHeight);
  };
  int height = height_for(width);
  // A text too tall for the work area gets a wider box before it is cut.
  while (height > area_height && width < area_width) {
    width = std::min(width + kWidenStep, area_width);
    height = height_for(width);
  }
  box.text_fits = height <= area_height;
  box.width = std::min(width, area_width);
  box.height = std::min(height, area_height);
  double x = reference.left + (reference.right - reference.left - box.width) / 2.0;
  double y = reference.top + (reference.bottom - reference.top - box.height) / 2.0;
  // Inside the work area, so the buttons can always be reached.
  box.x = std::clamp(Truncate(x), static_cast<int>(work_area.left), static_cast<int>(work_area.right) - box.width);
  box.y = std::clamp(Truncate(y), static_cast<int>(work_area.top), static_cast<int>(work_area.bottom) - box.height);
  return box;
}

int SkinMessageBox::Show(HWND parent, const Text& message, const MessageBoxOptions& options) {
  if (IsBusy()) return kBoxClosed;
  // The box is laid out in units at the scale it will open at; the work area and the
  // parent's rectangle come in device pixels.
  const float scale = ScaleForNewWindow(parent);
  RECT work = WorkArea();
  RECT reference = work;
  if (parent && IsWindow(parent)) GetWindowRect(parent, &reference);
  work = ToUnitsInside(work, scale);
  reference = ToUnitsInside(reference, scale);
  message_ = MessageDisplayText(message);
  // Measured with the fonts the label and the check box will draw with (their families
  // after the controls' own fallback).
  message_label_.SetFont(MessageFont());
  BoxTexts texts;
  texts.message = message_;
  texts.message_font = message_label_.GetFont();
  texts.check_text = options.show_check ? options.check_text : Text();
  texts.check_font = check_box_.GetFont();
  texts.scale = scale;
  BoxGeometry geometry = LayOutBox(texts, reference, work);
  title_ = options.title;
  show_check_ = options.show_check;
  check_text_ = options.check_text;
  check_width_ = geometry.check_width;
  checked_ = options.checked;
  style_ = options.style;
  button_texts_ = options.button_texts;
  countdown_ = std::max(options.countdown, 0);
  text_fits_ = geometry.text_fits;
  result_ = kBoxClosed;
  elapsed_ = 0;
  check_state_ = 0;

  CreateNewOptions window;
  window.owner = parent;
  window.x = geometry.x;
  window.y = geometry.y;
  window.width = geometry.width;
  window.height = geometry.height;
  window.caption = title_;
  // The background is painted in the window's own pixels: the skin drawn for its scale,
  // corners at their own size and the middles stretched, keeps its guides there.
  const PictureVariant* skin = BoxSkinPictures().Pick(ScaleForNewBox(parent));
  window.picture = skin->Copy();
  window.picture_scale = skin->scale;
  window.background_alpha = options.alpha;
  window.resizable = false;
  window.modal = true;
  window.on_create = [this](RoutineArgs args) -> RoutineWord {
    Build(WordToWindow(args[0]));
    return 0;
  };
  window.frame = true;
  window.border_colour = 0x606060;
  window.smooth_corners = true;
  window.show_effect = 3;
  window.close_effect = 2;
  window.show_in_taskbar = true;
  HWND created = window_.CreateNew(window);  // returns once the box has closed
  if (!created) box_window_ = nullptr;
  if (options.check_state) *options.check_state = check_state_;
  return result_;
}

void SkinMessageBox::Build(HWND window) {
  box_window_ = window;
  window_.SetCaptionFont(std::nullopt, 0, 13, std::nullopt, 1, 0xFFFFFF);
  const int width = window_.Width(), height = window_.Height();
  BuildBar(width, height);
  BuildCloseButton(width);
  BuildIcon(height);
  BuildMessage(width, height);
  BuildButtons();
  if (show_check_) BuildCheckBox();
  SetUpKeys();
  // A warning or a failure ("安装失败") is an alert: a reader reads it out at once.
  if (Contains(style_, MB_ICONHAND)) NotifyWindowEvent(window, EVENT_SYSTEM_ALERT);
  if (countdown_ > 0) StartCountdown(window);
  // The keys that scroll a long message, wherever the focus is; other keys go on.
  window_.SetOnKeyDown([this](RoutineArgs args) -> RoutineWord { return OnScrollKey(args[1]) ? 0 : 1; });
  window_.SetOnDestroy([this](RoutineArgs) -> RoutineWord {
    OnDestroyed();
    return 0;
  });
}

void SkinMessageBox::BuildBar(int width, int height) {
  ShapePanel::Options bar;
  bar.x = 1;
  bar.y = height - 40;
  bar.width = width - 2;
  bar.height = 39;
  bar.shape = ShapePanel::kRectangle;
  bar.style = ShapePanel::kNoOutline;
  bar_.SetGradient(1, 0xFFFFFF, 10, 0x808000, 60);
  bar_.CreateShapePanel(box_window_, bar);
}

void SkinMessageBox::BuildCloseButton(int width) {
  Button::Options close;
  std::vector<ByteSet> cells = CellsFor(BoxClosePictures(), ScaleOf(box_window_), kBoxStripKey, close.picture_scale);
  close.x = width - 49;
  close.y = 1;
  close.width = 50;
  close.height = 22;
  if (cells.size() >= 3) {
    close.normal = cells[0];
    close.hot = cells[1];
    close.pressed = cells[2];
  }
  close.tip = "关闭";
  close_button_.CreateFourState(box_window_, close);
  close_button_.SetOnClick([this](RoutineArgs) -> RoutineWord {
    CloseBox();
    return 0;
  });
}

void SkinMessageBox::BuildIcon(int height) {
  BoxIcon icon = IconOf(style_);
  MessageBeep(icon.sound);
  if (icon.cell == 0) return;
  PictureBox::Options picture;
  std::vector<ByteSet> cells =
      CellsFor(BoxIconPictures(), ScaleOf(box_window_), SkinAtlas::kDefaultKey, picture.picture_scale);
  if (static_cast<int>(cells.size()) < icon.cell) return;
  picture.x = 17;
  picture.y = ((height - 65) - 57) / 2 + 25;  // centred between the caption band and the bar
  picture.width = 48;
  picture.height = 57;
  picture.picture = cells[icon.cell - 1];
  icon_picture_.CreatePictureBox(box_window_, picture);
}

void SkinMessageBox::BuildMessage(int width, int height) {
  Label::Options label;  // its font was set when the box was measured
  label.x = 79;
  label.y = 28;
  label.width = width - 86;
  label.height = height - 68;
  scroll_max_ = 0;
  const float scale = ScaleOf(box_window_);
  const FontSpec& font = message_label_.GetFont();
  if (!text_fits_) {
    // The box could grow no more (it fills the work area): the message scrolls in the
    // label, beside the toolkit's own scroll bar, from its beginning. The buttons stay
    // where they are, on the bar at the bottom.
    label.width -= kScrollBarSpace;
    label.top_left = true;
  }
  // The lines are broken here, at the label's width and the window's scale, and measured
  // the same way: the scroll reaches the last line at every scale.
  label.text = WrapMessage(message_, font, label.width, scale);
  if (!text_fits_) {
    const int text_height = MeasureTextBlock(label.text, font, label.width, scale).height + kScrollSlack;
    scroll_max_ = std::max(text_height - label.height, 0);
    scroll_line_ = std::max(MeasureTextBlock("国", font, label.width, scale).height, 1);
  }
  message_label_.Create(box_window_, label);
  message_label_.SetOnWheel([this](int delta) {
    if (scroll_max_ > 0) ScrollMessageTo(message_label_.TextScroll() - delta / WHEEL_DELTA * 3 * scroll_line_);
  });
  if (scroll_max_ > 0) BuildMessageScrollBar(label.x + label.width + kScrollBarSpace - kScrollBarWidth - 2, label.y, label.height);
}

void SkinMessageBox::BuildMessageScrollBar(int x, int y, int height) {
  ScrollBar::Options bar;
  bar.x = x;
  bar.y = y;
  bar.width = kScrollBarWidth;
  bar.height = height;
  bar.minimum = 0;
  bar.maximum = scroll_max_;
  bar.line_step = scroll_line_;
  bar.page_step = std::max(height - scroll_line_, scroll_line_);
  bar.position = 0;
  message_scroll_.Create(box_window_, bar);
  message_scroll_.SetScrollRange(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3 * scroll_line_);
  message_scroll_.SetOnScroll([this](RoutineArgs args) -> RoutineWord {
    message_label_.ScrollText(static_cast<int>(args[0]));
    return 1;
  });
}

void SkinMessageBox::ScrollMessageTo(int pixels) {
  if (scroll_max_ <= 0) return;
  const int position = std::clamp(pixels, 0, scroll_max_);
  message_scroll_.ScrollPos(position);
  if (position != message_label_.TextScroll()) message_label_.ScrollText(position);
}

bool SkinMessageBox::OnScrollKey(WPARAM key) {
  if (scroll_max_ <= 0) return false;
  const int now = message_label_.TextScroll();
  const int page = std::max(message_label_.Height() - scroll_line_, scroll_line_);
  switch (key) {
    case VK_UP: ScrollMessageTo(now - scroll_line_); return true;
    case VK_DOWN: ScrollMessageTo(now + scroll_line_); return true;
    case VK_PRIOR: ScrollMessageTo(now - page); return true;
    case VK_NEXT: ScrollMessageTo(now + page); return true;
    case VK_HOME: ScrollMessageTo(0); return true;
    case VK_END: ScrollMessageTo(scroll_max_); return true;
  }
  return false;
}

LRESULT MessageLabel::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_MOUSEWHEEL && on_wheel_) on_wheel_(GET_WHEEL_DELTA_WPARAM(wparam));
  return Label::OnControlMessage(window, message, wparam, lparam);
}

void SkinMessageBox::BuildButtons() {
  std::vector<Text> captions = ButtonCaptions(style_);
  if (button_texts_.size() == captions.size()) captions = button_texts_;
  float picture_scale = 1.0f;
  std::vector<ByteSet> cells = CellsFor(BoxButtonPictures(), ScaleOf(box_window_), kBoxStripKey, picture_scale);
  if (cells.size() >= 3 && button_skin_.Load(cells[0], cells[1], cells[2])) button_skin_.SetPictureScale(picture_scale);
  const int bar_width = bar_.Width(), bar_height = bar_.Height();
  const int count = static_cast<int>(captions.size());
  for (int i = 0; i < 3; ++i) {
    buttons_[i].SetOnClick([this, i](RoutineArgs) -> RoutineWord {
      OnButton(i + 1);
      return 0;
    });
    if (i >= count) continue;
    Button::Options button;
    button.parent = bar_.GetIndex();
    // Right-aligned on the bar: the last button ends 10 pixels from the edge, 2 apart.
    button.x = bar_width - (count - i) * kButtonWidth - 10 - 2 * (count - 1 - i);
    button.y = bar_height - 30;
    button.width = kButtonWidth;
    button.text = captions[i];
    button.tint = kButtonTint;
    button.skin = button_skin_.IsLoaded() ? &button_skin_ : nullptr;
    buttons_[i].CreateFlat(box_window_, button);
  }
}

void SkinMessageBox::SetUpKeys() {
  // Tab visits the buttons left to right, then the check box, then the close button. Enter
  // presses the first button, as the system's box does; Esc its cancel button, or the close
  // button in a layout without one. The focus starts on the first button.
  int order = 1, cancel = close_button_.GetIndex();
  for (int i = 0; i < 3; ++i) {
    if (buttons_[i].GetIndex() == 0) continue;
    SetTabOrder(box_window_, buttons_[i].GetIndex(), order++);
    if (ButtonResult(style_, i + 1) == kBoxCancel) cancel = buttons_[i].GetIndex();
  }
  if (show_check_) SetTabOrder(box_window_, check_box_.GetIndex(), order++);
  SetTabOrder(box_window_, close_button_.GetIndex(), order);
  SetCancelElement(box_window_, cancel);
  SetDefaultElement(box_window_, buttons_[0].GetIndex());
}

void SkinMessageBox::BuildCheckBox() {
  CheckBox::Options check;
  check.parent = bar_.GetIndex();
  check.x = 10;
  check.y = bar_.Height() - 30;
  check.width = check_width_;
  check.height = 25;
  check.text = check_text_;
  check.checked = checked_;
  check_box_.CreateCheckBox(box_window_, check);
}

Text SkinMessageBox::CountdownTitle(int remaining) const {
  return title_ + kCountdownOpen + std::to_string(remaining) + kCountdownClose;
}

void SkinMessageBox::StartCountdown(HWND window) {
  countdown_running_ = SetTimer(window, kCountdownTimerId, 1000, CountdownTimerProc) != 0;
  window_.Caption(CountdownTitle(countdown_));
}

void SkinMessageBox::StopCountdown() {
  if (countdown_running_ && box_window_) KillTimer(box_window_, kCountdownTimerId);
  countdown_running_ = false;
}

void SkinMessageBox::OnCountdownTick() {
  if (!countdown_running_) return;  // a tick queued after the count had elapsed
  ++elapsed_;
  if (elapsed_ >= countdown_) {
    elapsed_ = 0;
    StopCountdown();  // before closing, so no tick reaches a closing box
    CloseBox();
    return;
  }
  window_.Caption(CountdownTitle(countdown_ - elapsed_));
}

void SkinMessageBox::OnButton(int number) {
  result_ = ButtonResult(style_, number);
  StopCountdown();
  window_.Close();
}

void SkinMessageBox::CloseBox() {
  StopCountdown();
  window_.Close();
}

void SkinMessageBox::OnDestroyed() {
  StopCountdown();
  check_state_ = show_check_ ? check_box_.Checked() : 0;
  box_window_ = nullptr;
  scroll_max_ = 0;
  message_.clear();
  title_.clear();
  check_text_.clear();
  style_ = 0;
  show_check_ = false;
  checked_ = false;
  countdown_ = 0;
  button_texts_.clear();
}

MessageBoxPool::MessageBoxPool() : previous_(g_current_pool) {
  boxes_.push_back(std::make_unique<SkinMessageBox>());
  g_current_pool = this;
}

MessageBoxPool::~MessageBoxPool() {
  if (g_current_pool == this) g_current_pool = previous_;
}

MessageBoxPool* MessageBoxPool::Current() { return g_current_pool; }

int MessageBoxPool::FindFree() const {
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (!boxes_[i]->IsBusy()) return static_cast<int>(i + 1);
  return 0;
}

SkinMessageBox& MessageBoxPool::TakeFree() {
  if (int free = FindFree()) return At(free);
  boxes_.push_back(std::make_unique<SkinMessageBox>());
  return *boxes_.back();
}

SkinMessageBox* MessageBoxPool::OfWindow(HWND window) {
  for (auto& box : boxes_)
    if (window && box->Handle() == window) return box.get();
  return nullptr;
}

Text MessageDisplayText(const Text& text) {
  static const Text kIdeographicSpace = "\xA1\xA1";
  Text result;
  result.reserve(text.size() + 16);
  bool line_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      if (line_start && !result.empty()) result += kIdeographicSpace;
      result += '\n';
      line_start = true;
      continue;
    }
    if (line_start && c == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
      result += kIdeographicSpace;
      ++i;
      continue;
    }
    line_start = false;
    result += c;
  }
  return result;
}

int ShowMessageBox(HWND parent, const Text& message, const MessageBoxOptions& options) {
  MessageBoxPool* pool = MessageBoxPool::Current();
  return pool ? pool->TakeFree().Show(parent, message, options) : kBoxClosed;
}
