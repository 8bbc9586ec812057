// The toolkit's gallery: every drawn control in each of its looks and states on one skinned
// window, and a plain (not layered) skinned window beside it that wears every caption button
// and a drop shadow; its menu button plays each show and close effect.
//   controls_demo.exe           runs until either window is closed (Esc, Alt+F4, close button)
//   controls_demo.exe --box N   also opens message box N of the gallery's row at start
#include <windows.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "draw/brush.h"
#include "draw/graphics.h"
#include "draw/image.h"
#include "ui/controls/button.h"
#include "ui/controls/caption_bar.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/shape_panel.h"
#include "ui/core/window_properties.h"
#include "ui/msgbox/skin_message_box.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"
#include "ui/window/window_effects.h"

namespace {

// A picture made at run time: a blue disc on a light square with a white ring.
ByteSet DiscPicture(int size, Argb disc) {
  // On any failure the picture is empty. For size 40 the disc spans 1 to 39, and the inner white
  // disc sits at 12 with a diameter of 16.
  Bitmap bitmap;
  Graphics graphics;
  if (!bitmap.CreateBitmap(size, size) || !graphics.CreateFromImage(bitmap)) return {};
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  SolidBrush fill, ring;
  fill.CreateSolidFill(disc);
  ring.CreateSolidFill(0xFFFFFFFF);
  graphics.FillEllipse(fill, 1, 1, size - 2.0f, size - 2.0f);
  graphics.FillEllipse(ring, size * 0.3f, size * 0.3f, size * 0.4f, size * 0.4f);
  // The Graphics drawing on the bitmap is released before the bitmap is encoded.
  graphics.Delete();
  return bitmap.SaveImageToStream(kImageFormatPng);
}

// Builds the gallery's controls on one host window and keeps them alive. Build must run before
// OpenBox, since the message-box samples are only filled in by its last step. Each control lives
// on the heap behind a unique_ptr, so the references Make returns stay valid as long as the Demo
// lives.
class Demo {
 public:
  void Build(HWND host) {
    host_ = host;
    Labels();
    Buttons();
    CheckBoxes();
    ProgressBars();
    PictureBoxes();
    EditBoxes();
    ScrollBars();
    ShapePanels();
    MessageBoxes();
  }

  // Opens box `number` (1-based) of the message-box row.
  void OpenBox(int number) {
    // Numbers outside the row are ignored: boxes_ holds 6 plain samples plus 2, so "--box 9" opens
    // nothing.
    if (number < 1 || number > static_cast<int>(boxes_.size())) return;
    const BoxSample& sample = boxes_[number - 1];
    MessageBoxOptions options = sample.options;
    // Every box points at the same check_state_, so it must outlive the boxes; WinMain keeps the
    // Demo static.
    options.check_state = &check_state_;
    ShowMessageBox(host_, sample.message, options);
  }

 private:
  template <class T>
  T& Make() {
    controls_.push_back(std::make_unique<T>());
    // The cast holds because the element just pushed was made as a T.
    return static_cast<T&>(*controls_.back());
  }

  // A section heading, 200 by 18. Its font is changed after creation and the label is then
  // redrawn.
  Label& Caption(int x, int y, const Text& text) {
    Label& label = Make<Label>();
    Label::Options options;
    options.x = x, options.y = y, options.width = 200, options.height = 18, options.text = text;
    label.Create(host_, options);
    FontSpec font = label.GetFont();
    font.colour = 0x7A5A1E;
    font.style = 1;
    label.SetFont(font);
    label.Redraw();
    return label;
  }

  void Labels() {
    Caption(16, 44, "标签 Label");
    // One Options value is reused, so each later label keeps the fields set before it. The
    // ellipsis label at y 136 inherits back_colour -1 and alignment 0 from the glow label.
    Label::Options options;
    options.x = 16, options.y = 64, options.width = 150, options.height = 22, options.text = "默认 宋体 12";
    Make<Label>().Create(host_, options);
    options.y = 88, options.alignment = 1, options.back_colour = 0xF3E0C8, options.back_alpha = 255;
    options.text = "居中, 背景";
    Make<Label>().Create(host_, options);
    Label& glow = Make<Label>();
    options.y = 112, options.alignment = 0, options.back_colour = -1, options.text = "发光文字 Glow";
    glow.Create(host_, options);
    FontSpec font = glow.GetFont();
    font.size = 14, font.colour = 0xFFFFFF, font.glow = true, font.glow_colour = 0x8A4A10, font.glow_size = 3;
    glow.SetFont(font);
    glow.Redraw();
    options.y = 136, options.width = 110, options.height = 20, options.ellipsis = true, options.text = "很长很长的一段文字被截断";
    Make<Label>().Create(host_, options);
  }

  Button& Flat(int x, int y, const Text& text) {
    Button& button = Make<Button>();
    Button::Options options;
    options.x = x, options.y = y, options.width = 70, options.text = text, options.tint = 0xDDCA22;
    options.tip = "提示: " + text;
    button.CreateFlat(host_, options);
    return button;
  }

  void Buttons() {
    Caption(190, 44, "按钮 Button");
    Flat(190, 64, "正常");
    // The hover message is sent to the element's index after creation, so the sample appears in
    // that state from the start.
    SendElementMessage(Flat(266, 64, "悬停").GetIndex(), host_, WM_MOUSEHOVER, 0, 0);
    SendElementMessage(Flat(190, 94, "按下").GetIndex(), host_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Flat(266, 94, "禁用").Disabled(1);
    Button::Options link;
    link.x = 190, link.y = 124, link.width = 150, link.text = "《免责声明与条款》";
    // An image button given only text, for the link samples.
    Make<Button>().CreateImage(host_, link);
    link.y = 146, link.text = "链接 (悬停)";
    Button& hot_link = Make<Button>();
    hot_link.CreateImage(host_, link);
    SendElementMessage(hot_link.GetIndex(), host_, WM_MOUSEHOVER, 0, 0);
    Button::Options image;
    image.x = 190, image.y = 170, image.width = 100, image.height = 30, image.text = "图片按钮";
    image.picture = DiscPicture(20, 0xFF2A7FD4), image.framed = true;
    Make<Button>().CreateImage(host_, image);
    Button::Options four;
    four.x = 300, four.y = 170;
    // The four state pictures differ only in colour, so each state is easy to tell apart.
    four.normal = DiscPicture(30, 0xFF2A7FD4), four.hot = DiscPicture(30, 0xFF30B050);
    four.pressed = DiscPicture(30, 0xFFD08020), four.disabled = DiscPicture(30, 0xFFA0A0A0);
    Make<Button>().CreateFourState(host_, four);
    Button& disabled_four = Make<Button>();
    // Reuses the same four pictures one step to the right, then disables that copy.
    four.x = 336;
    disabled_four.CreateFourState(host_, four);
    disabled_four.Disabled(1);
  }

  CheckBox& Box(int x, int y, const Text& text, bool checked) {
    CheckBox& box = Make<CheckBox>();
    CheckBox::Options options;
    options.x = x, options.y = y, options.width = 140, options.text = text, options.checked = checked;
    box.CreateCheckBox(host_, options);
    return box;
  }

  void CheckBoxes() {
    Caption(380, 44, "复选框 CheckBox");
    Box(380, 62, "未选中", false);
    Box(380, 86, "同意Quillon的", true);
    SendElementMessage(Box(380, 110, "悬停", false).GetIndex(), host_, WM_MOUSEHOVER, 0, 0);
    Box(380, 134, "禁用", true).Disabled(1);
    CheckBox& vector_box = Make<CheckBox>();
    CheckBox::Options options;
    options.x = 380, options.y = 158, options.width = 140, options.text = "静态 (矢量)", options.checked = true;
    // The same as a checked box except that animated is off.
    options.animated = false;
    vector_box.CreateCheckBox(host_, options);
    CheckBox::Options picture;
    picture.x = 380, picture.y = 184, picture.width = 70, picture.height = 28, picture.text = "图片";
    picture.picture = DiscPicture(18, 0xFF2A7FD4), picture.checked = true;
    Make<CheckBox>().CreateWithPicture(host_, picture);
    // The two switches differ only in position and checked state.
    CheckBox::Options on, off;
    on.x = 456, on.y = 186, on.checked = true;
    Make<CheckBox>().CreateSwitch(host_, on);
    off.x = 456, off.y = 216;
    Make<CheckBox>().CreateSwitch(host_, off);
  }

  void ProgressBars() {
    Caption(16, 214, "进度条 ProgressBar");
    const ProgressBar::Shape shapes[] = {ProgressBar::Shape::kRounded, ProgressBar::Shape::kRectangle,
                                         ProgressBar::Shape::kCapsule};
    int y = 236;
    // Gives values 25, 55 and 85 at y 236, 258 and 280, with glint styles 1 to 3. Only the capsule
    // bar shows its text.
    for (int i = 0; i < 3; ++i, y += 22) {
      ProgressBar::Options options;
      options.x = 16, options.y = y, options.width = 200, options.height = 16, options.shape = shapes[i];
      options.value = 25 + 30 * i, options.show_text = i == 2, options.glint_style = i + 1;
      Make<ProgressBar>().CreateProgressBar(host_, options);
    }
    ProgressBar::Options empty;
    // A bar whose maximum is 0 but whose value is 3, placed below the three at y 302.
    empty.x = 16, empty.y = y, empty.width = 200, empty.height = 10, empty.maximum = 0, empty.value = 3;
    Make<ProgressBar>().CreateProgressBar(host_, empty);
  }

  void PictureBoxes() {
    Caption(240, 214, "图片框 PictureBox");
    ByteSet disc = DiscPicture(40, 0xFF2A7FD4);
    const PictureBox::Placement placements[] = {PictureBox::Placement::kTopLeft, PictureBox::Placement::kTopRight,
                                                PictureBox::Placement::kCentred, PictureBox::Placement::kStretched,
                                                PictureBox::Placement::kTiled};
    // Five placements of the same 40-pixel disc in 56-pixel boxes at x 240, 302, 364, 426 and 488.
    for (int i = 0; i < 5; ++i) {
      PictureBox::Options options;
      options.x = 240 + i * 62, options.y = 236, options.width = 56, options.height = 56;
      options.picture = disc, options.placement = placements[i];
      options.back_colour = 0xFFFFFF, options.back_alpha = 40;
      Make<PictureBox>().CreatePictureBox(host_, options);
    }
    // A white panel carrying buttons, as the installer's bottom panel does; its slideshow
    // cross-fades two pictures.
    PictureBox& panel = Make<PictureBox>();
    PictureBox::Options options;
    options.x = 240, options.y = 300, options.width = 304, options.height = 62;
    options.back_colour = 0xFFFFFF, options.back_alpha = 255;
    // The index returned here is the parent of the button and the slideshow, whose coordinates fit
    // inside this 304 by 62 panel.
    int index = panel.CreatePictureBox(host_, options);
    Button& inside = Make<Button>();
    Button::Options button;
    button.parent = index, button.x = 220, button.y = 18, button.text = "退出";
    inside.CreateFlat(host_, button);
    PictureBox& slides = Make<PictureBox>();
    PictureBox::Options slide_options;
    slide_options.parent = index, slide_options.x = 12, slide_options.y = 11, slide_options.width = 40;
    slide_options.height = 40;
    slides.CreatePictureBox(host_, slide_options);
    slides.AddFrame(DiscPicture(40, 0xFF2A7FD4));
    slides.AddFrame(DiscPicture(40, 0xFF30B050));
    slides.StartSlideshow(1500, true);
  }

  EditBox& Edit(int x, int y, int width, const Text& text, int mode) {
    EditBox& box = Make<EditBox>();
    EditBox::Options options;
    options.x = x, options.y = y, options.width = width, options.height = 24, options.text = text;
    options.input_mode = mode, options.border_colour = 0xB07830;
    box.Create(host_, options);
    return box;
  }

  void EditBoxes() {
    Caption(16, 376, "编辑框 EditBox");
    Edit(16, 398, 160, "可以输入 GBK 文字", 0);
    Edit(16, 426, 160, "D:\\", 1);  // the installer's read-only folder field
    Edit(16, 454, 160, "secret", 2);
    Edit(184, 398, 100, "2026", 3);
    Edit(184, 426, 100, "Letters", 4);
    EditBox& centred = Make<EditBox>();
    EditBox::Options options;
    options.x = 184, options.y = 454, options.width = 100, options.height = 24, options.text = "居中";
    options.alignment = 1, options.border_colour = 0xB07830;
    centred.Create(host_, options);
    EditBox& notes = Make<EditBox>();
    EditBox::Options multi;
    multi.x = 292, multi.y = 398, multi.width = 150, multi.height = 80, multi.multi_line = true;
    multi.scroll_bar = true, multi.border_colour = 0xB07830;
    multi.text = "多行编辑框, 自动换行, 中文与 ASCII 混排。\r\n第二段\r\n第三段\r\n第四段\r\n第五段\r\n第六段";
    // Focused, with a selection on its first row: the highlight and the caret show.
    SendMessageA(host_, kMsgSetFocusElement, notes.Create(host_, multi), 0);
    notes.SelectRange(4, 12);
  }

  void ScrollBars() {
    Caption(452, 376, "滚动条");
    // Reused for all three bars: x moves 460, 484, 508. The third bar keeps position 70 from the
    // second and turns rounded back on.
    ScrollBar::Options options;
    options.x = 460, options.y = 398, options.height = 80, options.position = 30;
    Make<ScrollBar>().Create(host_, options);
    options.x = 484, options.rounded = false, options.position = 70;
    Make<ScrollBar>().Create(host_, options);
    options.x = 508, options.auto_hide = true, options.rounded = true;
    ScrollBar& hidden = Make<ScrollBar>();
    hidden.Create(host_, options);
    // A mouse move 7 pixels right of the third bar's x and 12 below its top reaches the
    // auto-hiding bar.
    SendElementMessage(hidden.GetIndex(), host_, WM_MOUSEMOVE, 0, MAKELPARAM(515, 410));
  }

  void ShapePanels() {
    Caption(16, 492, "形状面板 ShapePanel");
    struct Sample {
      int shape, style;
    } samples[] = {{ShapePanel::kRoundedRectangle, ShapePanel::kSolid}, {ShapePanel::kRectangle, 2},
                   {ShapePanel::kEllipse, 3},  {ShapePanel::kRoundedRectangle, ShapePanel::kRaised},
                   {ShapePanel::kRectangle, ShapePanel::kSunken}, {ShapePanel::kRoundedRectangle, ShapePanel::kGlowInside},
                   {ShapePanel::kRoundedRectangle, ShapePanel::kGlowOutside}, {ShapePanel::kTopLine, 4}};
    // Eight samples from x 16 in steps of 66, the last at 478. Only the first gets a gradient, set
    // before it is created.
    int x = 16;
    for (const Sample& sample : samples) {
      ShapePanel& panel = Make<ShapePanel>();
      ShapePanel::Options options;
      options.x = x, options.y = 514, options.width = 60, options.height = 44;
      options.shape = sample.shape, options.style = sample.style, options.line_colour = 0xB07830;
      options.fill_colour = 0xF3E0C8, options.fill_alpha = 255, options.glow_colour = 0xFF8800;
      if (x == 16) panel.SetGradient(1, 0xFFFFFF, 10, 0x808000, 60);
      panel.CreateShapePanel(host_, options);
      x += 66;
    }
  }

  // One button per message-box layout, with its icon; the last two add a check box and a
  // countdown.
  void MessageBoxes() {
    Caption(16, 566, "消息框 MessageBox");
    // Each sample's title is its button label.
    auto sample = [](const Text& label, const Text& message, int style) {
      BoxSample box;
      box.label = label, box.message = message, box.options.style = style, box.options.title = label;
      return box;
    };
    boxes_ = {sample("确定", "请选择安装目录！", MB_ICONINFORMATION),
              sample("确定取消", "确定要继续吗？", MB_OKCANCEL | MB_ICONQUESTION),
              sample("放弃重试", "文件被占用。", MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION),
              sample("是否取消", "保存更改吗？", MB_YESNOCANCEL | MB_ICONQUESTION),
              sample("是否", "您确定要退出安装?", MB_YESNO),
              sample("重试取消", "无法写入安装包。", MB_RETRYCANCEL | MB_ICONHAND)};
    BoxSample checked = sample("勾选", "以后不再显示这条提示。", MB_ICONINFORMATION);
    checked.options.show_check = true, checked.options.check_text = "不再提示", checked.options.checked = true;
    BoxSample countdown = sample("倒计时", "这个消息框五秒后自己关闭。", MB_ICONINFORMATION);
    countdown.options.countdown = 5;
    boxes_.push_back(checked);
    boxes_.push_back(countdown);
    // Buttons sit at x 16 + i * 66. Button i opens box i + 1, since OpenBox counts from 1.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      Button& button = Make<Button>();
      Button::Options options;
      options.x = 16 + static_cast<int>(i) * 66, options.y = 588, options.width = 62, options.text = boxes_[i].label;
      options.tint = 0xDDCA22;
      button.CreateFlat(host_, options);
      // Captures this, so the Demo must outlive its buttons, which the static in WinMain ensures.
      button.SetOnClick([this, i](RoutineArgs) -> RoutineWord {
        OpenBox(static_cast<int>(i) + 1);
        return 0;
      });
    }
  }

  struct BoxSample {
    Text label, message;
    MessageBoxOptions options;
  };

  HWND host_ = nullptr;
  // Owns every control Make creates.
  std::deque<std::unique_ptr<Control>> controls_;
  std::vector<BoxSample> boxes_;
  // The state of the box that shows a check box, shared by all boxes.
  int check_state_ = 0;
};

// A soft shadow frame as a nine-slice skin: 32 x 32, the outer 10 pixels darkening towards
// the window, guide lines at 10 and 21 on row and column 1.
ByteSet ShadowSkinPicture() {
  // edge is the distance to the nearest border, and alpha is 100 * depth squared. Edge 0 gives
  // about 1, edge 4 gives 25, and edges of 9 or more give 100.
  constexpr int kSize = 32, kBorder = 10;
  std::vector<std::uint32_t> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int edge = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
      double depth = std::min(1.0, (edge + 1) / double(kBorder));
      pixels[y * kSize + x] = static_cast<std::uint32_t>(100 * depth * depth) << 24 | 0x203040;
    }
  // Marks the guide pixels at 10 and 21 on row 1 and column 1.
  for (int at : {kBorder, kSize - 1 - kBorder}) pixels[1 * kSize + at] = pixels[at * kSize + 1] = 0xFFFF00FF;
  Bitmap bitmap;
  // The row stride is 32 * 4 = 128 bytes.
  if (!bitmap.CreateBitmapFromScan0(kSize, kSize, kSize * 4, kPixelFormat32bppArgb, pixels.data())) return {};
  return bitmap.SaveImageToStream(kImageFormatPng);
}

// The window that wears the caption buttons and a shadow. Its menu button lists the effects.
class EffectsWindow {
 public:
  // Uses the demo's window class, so DemoProc also handles this window. SW_SHOWNA shows it without
  // taking activation from the gallery.
  HWND Create(HINSTANCE instance) {
    window_ = CreateWindowExA(0, "QuillonControlsDemo", "效果与标题按钮", WS_POPUP, 620, 60, 300, 200, nullptr,
                              nullptr, instance, nullptr);
    SkinOptions options;
    options.layered = false;
    options.background_colour = 0xC07838;
    options.caption_buttons = kCaptionClose | kCaptionMaximize | kCaptionMinimize | kCaptionMenu | kCaptionSkin;
    options.skin.Load(ShadowSkinPicture(), std::nullopt, std::nullopt, std::nullopt, 6, 10);
    skin_.CreateOn(window_, options);
    // The first routine runs for the menu button, the second for the skin button.
    skin_.SetSkinMenuRoutines([this](RoutineArgs) -> RoutineWord { return ChooseEffect(); },
                              [this](RoutineArgs) -> RoutineWord { return NextColour(); });
    Label::Options text;
    text.x = 24, text.y = 60, text.width = 250, text.height = 60;
    text.text = "菜单按钮播放每个显示与关闭效果，\n换肤按钮更换背景颜色。";
    hint_.Create(window_, text);
    FontSpec font = hint_.GetFont();
    font.colour = 0xFFFFFF;
    hint_.SetFont(font);
    hint_.Redraw();
    ShowWindow(window_, SW_SHOWNA);
    return window_;
  }
  SkinWindow& Skin() { return skin_; }

 private:
  // Menu command ids are these bases plus the effect number. Show effect 3 becomes 103 and close
  // effect 2 becomes 202.
  enum : UINT { kShowCommand = 100, kCloseCommand = 200 };

  RoutineWord ChooseEffect() {
    HMENU menu = CreatePopupMenu();
    HMENU shows = CreatePopupMenu(), closes = CreatePopupMenu();
    for (int effect = kFirstShowEffect; effect <= kLastShowEffect; ++effect)
      AppendMenuA(shows, MF_STRING, kShowCommand + effect, ("显示效果 " + std::to_string(effect)).c_str());
    for (int effect = kFirstCloseEffect; effect <= kLastCloseEffect; ++effect)
      AppendMenuA(closes, MF_STRING, kCloseCommand + effect, ("关闭效果 " + std::to_string(effect)).c_str());
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(shows), "显示效果");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(closes), "关闭效果");
    POINT at;
    GetCursorPos(&at);
    // TPM_RETURNCMD returns the chosen id, or 0 when the menu is dismissed.
    UINT command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr);
    DestroyMenu(menu);  // its sub-menus go with it
    Play(command);
    return 0;
  }
  void Play(UINT command) {
    // An id of 0 is not above either base, so a dismissed menu plays nothing.
    if (command > kCloseCommand) skin_.PreviewCloseEffect(static_cast<int>(command - kCloseCommand));
    else if (command > kShowCommand) PlayShowEffect(window_, static_cast<int>(command - kShowCommand));
  }
  RoutineWord NextColour() {
    static const int kColours[] = {0xC07838, 0x4C9A38, 0x3858B8, 0x8A4A9A};
    // The window starts in the first colour, so the first click moves to the second: 0, 1, 2, 3,
    // then back to 0.
    colour_ = (colour_ + 1) % 4;
    skin_.SetBackground(kColours[colour_]);
    return 0;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  Label hint_;
  int colour_ = 0;
};

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Esc closes the window the usual way. DefWindowProcA destroys it, and WM_DESTROY ends the loop.
  // Both windows share this procedure, so closing either one ends the program.
  if (message == WM_KEYDOWN && wparam == VK_ESCAPE) PostMessageA(window, WM_CLOSE, 0, 0);
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The toolkit is started before any skinned window or control is made.
  StartToolkit(instance);
  UseCaptionBars();
  WNDCLASSA window_class = {};
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = DemoProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = "QuillonControlsDemo";
  // The class must be registered before EffectsWindow::Create, which uses it.
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "QuillonControlsDemo", "Quillon 控件演示", WS_POPUP, 40, 40, 560, 630, nullptr,
                                nullptr, instance, nullptr);
  static SkinWindow skin;  // lives until the process ends, like the installer's globals
  SkinOptions options;
  options.background_colour = 0xFAF3EC;
  options.frame = true;
  options.border_colour = 0xB07830;
  skin.CreateOn(window, options);
  ShowWindow(window, SW_SHOW);
  static MessageBoxPool boxes;
  static Demo demo;
  demo.Build(window);
  static EffectsWindow effects;
  effects.Create(instance);
  // Only the exact form "--box N" is read. A non-number becomes 0, which OpenBox ignores.
  if (__argc == 3 && lstrcmpA(__argv[1], "--box") == 0) demo.OpenBox(atoi(__argv[2]));
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Runs after the loop ends; the static skins and controls stay alive until then.
  ReleaseSkinnedWindows();
  return 0;
}
