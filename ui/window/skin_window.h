#pragma once
// The skinned window: a real top-level window whose whole appearance is drawn by the
// toolkit (background, frame, icon, caption and every drawn element) and whose input is
// routed to the drawn elements.
//
// Operations are spread over source files by job: skin_window.cpp (state and window
// operations), window_creation.cpp (CreateOn, CreateNew, CreateChildOn, Release),
// message_router.cpp (HandleMessage and the mouse and keyboard routing),
// background_painter.cpp, window_icon.cpp and caption.cpp (the background layer),
// composition.cpp (the composed image and its cache), presentation.cpp (putting it on the
// screen, and the cross-fade). The window layer stands on ui/core and never includes
// the controls.
#include <windows.h>

#include <optional>
#include <vector>

#include "draw/graphics.h"
#include "draw/font.h"
#include "draw/text.h"
#include "ui/core/buffer.h"
#include "ui/core/routine.h"
#include "ui/core/ui_element.h"
#include "ui/core/window_registry.h"

constexpr int kNoColour = -1;

class PictureSet;

// Options shared by the three creation operations, with their defaults.
struct SkinOptions {
  HWND owner = nullptr;
  ByteSet picture;  // PNG; kept for the picture painter
  // The scale `picture` was drawn for: a built-in picture's larger drawing keeps its
  // nine-slice corners at their own size in units.
  float picture_scale = 1.0f;
  int picture_mode = 0;
  int background_colour = kNoColour;  // COLORREF or kNoColour
  std::optional<int> background_alpha;  // default 255 (0 for an embedded child); modulo 256 in blends
  bool draggable = true;
  bool resizable = false;
  bool click_through = false;
  bool follow_owner = false;
  bool layered = true;
  bool frame = false;
  COLORREF border_colour = 0;
  bool smooth_corners = false;
  int show_effect = 0;
  int close_effect = 0;
  bool show_caption = true;
  ByteSet icon;
  // A built-in icon's drawings for several scales (static storage): the caption shows the
  // one for the window's scale instead of `icon`, which should be its 96-DPI drawing.
  const PictureSet* icon_pictures = nullptr;
  int caption_buttons = 0;
  int caption_button_style = 0;
  bool thin_frame = false;
  StateImage skin;  // with an image: its border is the frame, its corners the window's
};

struct CreateNewOptions : SkinOptions {
  std::optional<int> x, y;  // absent: centred on the owner, else on the screen
  int width = 420;
  int height = 300;
  bool register_class = true;
  Text caption;
  bool modal = false;
  Routine on_create;  // (window) on WM_CREATE
  bool topmost = false;
  bool show_in_taskbar = false;
};

// What ComposeWindow composes: the whole window, or only a dirty rectangle.
struct ComposeRequest {
  HDC fade_source = nullptr;      // old background blended under the new one
  std::optional<int> alpha;       // alpha of the background blend, default 255
  int element = 0;                // with partial: the element whose rectangle is dirty
  bool partial = false;
  std::optional<RECT> dirty;      // partial from a rectangle
};

// Window operations that can be handed out as routines (MethodRoutine).
enum class WindowMethod {
  kClose,            // ()
  kCloseIfOpen,      // ()
  kMaximize,         // ()
  kMinimize,         // ()
  kRestore,          // ()
  kFocusNext,        // () -> 1 when the focus moved
  kSetFocusElement,  // (element number) -> 1, or 0
  kRedraw,           // (present, repaint elements): the four named redraws below
  kPresentElement,   // (element number)
};

struct ResizeZone;

class SkinWindow : public UiElement {
 public:
  // How the caption text is drawn (SetCaptionFont).
  struct CaptionStyle {
    Text font = "宋体";
    COLORREF colour = 0xffffff;
    int size = 14;
    int style = 0;
    bool glow = false;
    COLORREF glow_colour = 0;
    bool shown = true;
  };

  SkinWindow();
  ~SkinWindow() override;  // releases without sending messages
  SkinWindow(const SkinWindow&) = delete;
  SkinWindow& operator=(const SkinWindow&) = delete;

  // --- creation (window_creation.cpp) ---
  HWND CreateOn(HWND window, const SkinOptions& options = {});
  // Returns the new window; a modal window returns only after it has closed.
  HWND CreateNew(const CreateNewOptions& options = {});
  HWND CreateChildOn(HWND window, HWND parent, const SkinOptions& options = {});
  void BindHandle(HWND window);
  // Restores the window procedure, clears the window's properties and timers, frees the
  // buffers and the record and resets the object. Sends no messages.
  void Release();
  void RunMessageLoop();

  // --- message routing (message_router.cpp) ---
  // The window procedure's body. Default processing: every message the handler does not
  // stop goes on to the procedure the window had before it was skinned (kept by this
  // object when it subclassed the window, never read back from "Fc_hProc"), or to
  // DefWindowProcA for a window made by CreateNew. Keys go to the focused element first:
  // an element that returns 0 stops the key, any other result lets it go on to default
  // processing, so Alt+F4 and Alt+Space work whatever has the focus. A focused control
  // may point "Fc_hProc" at the plain default procedure; that never changes where
  // default processing goes. A focus, hot or capture number whose element was released
  // is cleared before the message is handled.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  // The element under client point (x, y) in units (it becomes the hot element); 0 for none.
  int ElementAt(int x, int y);
  // The same for a point in device pixels, as the mouse gives it.
  int ElementAtDevice(POINT device);
  void RouteMouseMove(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT RouteMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnLeftDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnLeftUp(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnLeftDoubleClick(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnRightDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnRightUp(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnRightDoubleClick(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void NotifyResized(HWND window, WPARAM wparam, LPARAM lparam);
  void NotifyMoved(HWND window, WPARAM wparam, LPARAM lparam);
  void BeginDragOrResize(HWND window, LPARAM lparam);
  void UpdateBorderCursor(HWND window, LPARAM lparam);
  int OnCloseRequest(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  int OnShowWindow(HWND window, WPARAM shown, LPARAM status);
  void OnAccelerator(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // --- focus ---
  // Gives element `number` the focus; 0 takes it from every element (the window keeps the
  // keys). 0 when the element cannot hold the focus.
  int SetFocusElement(int number);
  // No element has the focus any more; one focus event for the window itself.
  void DropFocus();
  int GetFocusElement() const;
  int IsFocusElement(int number) const { return number > 0 && number == GetFocusElement(); }
  int FocusNext();
  int GetHotElement() const;

  // --- window operations (skin_window.cpp) ---
  int Close();
  void CloseIfOpen();
  void Maximize();
  void Minimize();
  void Restore();
  int IsMaximized() const { return placement_.maximized; }
  int IsMinimized() const { return placement_.minimized; }
  int SetBounds(std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
                std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt);
  int SetLayered(bool on);
  int IsLayered() const { return mode_.layered; }
  int SetPictureMode(int mode = 0, bool redraw = false);
  const CaptionStyle& GetCaptionStyle() const { return caption_; }
  void SetCaptionFont(std::optional<Text> name = std::nullopt, std::optional<COLORREF> colour = std::nullopt,
                      std::optional<int> size = std::nullopt, std::optional<int> style = std::nullopt,
                      std::optional<int> glow = std::nullopt, std::optional<COLORREF> glow_colour = std::nullopt,
                      bool redraw = false);
  void SetBackground(std::optional<int> colour = std::nullopt, std::optional<int> alpha = std::nullopt,
                     std::optional<ByteSet> picture = std::nullopt, std::optional<int> mode = std::nullopt,
                     bool fade = false, std::optional<int> fade_interval = std::nullopt);
  int BackgroundColour() const { return background_.colour; }
  int BackgroundAlpha() const { return background_.alpha; }
  void SetOnClose(Routine routine) { routines_.on_close = std::move(routine); }
  void SetOnSizing(Routine routine) { routines_.on_sizing = std::move(routine); }
  void SetOnMoving(Routine routine) { routines_.on_moving = std::move(routine); }
  void SetOnResized(Routine routine) { SetOnResize(std::move(routine)); }
  void SetOnMoved(Routine routine) { SetOnMove(std::move(routine)); }
  void SetSkinMenuRoutines(Routine menu, Routine skin = {});
  void FireMouseEnter(RoutineWord value);
  void FireMouseLeave(RoutineWord value);
  int ExcludeElements(HDC dc);
  int ClipToElements(HDC dc);
  HDC GetBackgroundDC() const { return background_.buffer.dc(); }
  // Extra pictures drawn on the background after its picture, each at its own rectangle
  // (default: the whole client area) and constant alpha. AddDecoration lays a picture out
  // as a nine-slice skin; AddDecorationImage stretches it. Return the decoration count.
  int AddDecoration(const ByteSet& picture, std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
                    std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
                    int alpha = 255, bool redraw = false);
  int AddDecorationImage(const ByteSet& picture, std::optional<int> x = std::nullopt,
                         std::optional<int> y = std::nullopt, std::optional<int> width = std::nullopt,
                         std::optional<int> height = std::nullopt, int alpha = 255, bool redraw = false);
  // Moves or resizes decoration `number` (1-based); 0 for a bad number.
  int SetDecoration(int number = 1, std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
                    std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
                    bool redraw = false);
  int FreeAttachedSlot(HWND owner);
  int IsTransparentAt(int x, int y);
  BufferPixel PixelAt(int x, int y);
  void ApplyWindowRegion();
  int IsVisible(HWND window) const { return IsWindowVisible(window) ? 1 : 0; }
  RECT GetContentRect();
  int SetWindowCursor(int standard_cursor);
  int SetWindowCursor(const Text& file_name);
  int TopMost(std::optional<int> on = std::nullopt);
  void SetMaximizeBounds(int x, int y, std::optional<int> width = std::nullopt,
                         std::optional<int> height = std::nullopt);
  int MouseX() const;
  int MouseY() const;
  HWND Handle() const { return window_; }
  int FrameWidth() const { return frame_.width; }
  // Client size in device pixels, or the logical size while both logical values are set.
  SIZE LogicalSize() const;
  // LogicalSize in 96-DPI units: what the layout works with.
  SIZE UnitSize() const;
  // Device pixels per unit (the window record's scale; 1 without a record).
  float Scale() const;
  // Takes a new display scale (WM_DPICHANGED): stores it, takes `suggested` (device pixels;
  // screen coordinates, or the parent's client coordinates for an embedded window) and lays
  // everything out again at the new scale, its embedded windows included.
  void ApplyScale(float scale, const RECT* suggested);
  // The window's size in device pixels at `scale`, from its size in units
  // (WM_GETDPISCALEDSIZE).
  SIZE SizeAtScale(float scale) const;

  // A routine that runs one of this window's operations with the routine's arguments;
  // built once per operation and kept until the window is released.
  Routine MethodRoutine(WindowMethod method);

  static SkinWindow* FromHandle(HWND window);
  // Open modal windows, -1 when there is none.
  static int LiveWindowCount();

  // --- painting (background_painter.cpp, window_icon.cpp, caption.cpp, composition.cpp) ---
  // Rebuilds the background (fill, picture, skin, frame, icon, caption), composes and
  // presents; the element buffers are kept.
  void Redraw();
  // Rebuilds the background only; nothing is composed or presented.
  void RebuildBackground();
  // Rebuilds the background and has every visible element repaint its buffer; with
  // AndPresent the result is also composed and presented.
  void RepaintAll();
  void RepaintAllAndPresent();
  void DrawBackground(Buffer& target);
  int LayoutCaption();
  // A caption change on its own: restores the background under the old text, draws the
  // new one and presents.
  void RedrawCaption();
  void DrawIcon(Buffer& target);
  void StoreComposite(HDC dc);

  // --- presentation (presentation.cpp) ---
  // Presents the current layers without rebuilding the background.
  int PresentCurrent();
  // Rebuilds the background and the elements, then presents.
  int RebuildAndPresent();
  void PresentPaint(HWND window);
  void PresentFirstPaint(HWND window);
  // Presents a composed image, or only its dirty rectangle: UpdateLayeredWindow when
  // layered, else BitBlt.
  void PresentImage(const Buffer& image, const RECT* dirty = nullptr);
  void StartFade(int interval_ms = 60);
  void FadeStep(int alpha);
  // The composite cache (the last full composite); empty before the first compose.
  const Buffer& CompositeCache() const { return composite_; }
  // Replaces a part of the window on the screen: composes only that rectangle (of window
  // coordinates) and presents it. A control that moves presents the union of its old and
  // new rectangles.
  void PresentRect(const RECT& rect);
  // PresentRect with the element's rectangle.
  void PresentElement(int number);
  // How many times an image reached the screen: nothing does before the first show.
  int Presentations() const { return presentations_; }
  // The first frame has been presented ("Fc_Ckscxswc" is set).
  bool Shown() const { return lifecycle_.shown; }

  // --- caption buttons (caption_buttons.cpp; the strip is reached through its record) ---
  // Fills and places the window's caption button strip for `buttons` (CaptionButtonBits).
  void BuildCaptionButtons(int buttons);
  // Acts on a click of caption button `button` by its name. Returns 0.
  int OnCaptionButton(HWND window, int button);
  // The hovered caption button's rectangle (client coordinates); empty when none.
  RECT GetHotCaptionRect() const;
  // The caption button strip's element number, 0 when the window has none.
  int CaptionStripNumber() const;

  // --- show and close effects (window_effects.cpp plays them) ---
  // Plays show effect `effect` (absent: 2); a number outside 1 ... 10 presents the current
  // layers at once instead. The first presentation calls it once with the window's effect.
  void ShowAnimated(std::optional<int> effect = std::nullopt);
  // Plays close effect `effect` without closing, then puts the window back as it was.
  void PreviewCloseEffect(int effect);

 protected:
  void OnGeometryChanged(Geometry which, int value) override;
  bool KeepsHiddenProperty() const override { return mode_.embedded; }

 private:
  friend Buffer ComposeWindow(HWND window, const ComposeRequest& request);
  friend const Buffer* ComposeWindowInCache(HWND window);
  friend void ClipElement(HWND window, int number, HDC dc, const RECT* rect);

  // CreateOn's steps; an embedded child differs in a few of them.
  HWND SkinExisting(HWND window, const SkinOptions& options, bool embedded);
  void ResetState();
  // This window's record, found by its number without asking the window manager.
  WindowRecord* OwnRecord() const;
  POINT CursorOffset() const;  // cursor position minus the window's top-left corner
  void ApplyDefaultCaptionFont();
  void StoreOptions(const SkinOptions& options);
  void ComputeFrameProperties(bool smooth_corners);
  void InstallWindowProc(HWND window);
  int TakeRecord(HWND window);
  void ScaleExistingWindow(const RECT& units);
  void DisableOtherWindows();
  void ReenableDisabledWindows();
  // EVENT_SYSTEM_DIALOGEND, once, for a modal window whose start was announced.
  void EndDialog();
  void OnPaintMessage(HWND window, LPARAM lparam);
  // Brings a window back to `rect` and its own image after a close effect left it shrunk
  // or faded (the window stays open).
  void RestoreAfterCloseEffect(const RECT& rect);
  void OnFadeTimer();
  void StopFade();
  void OnWindowPosChanging(HWND window, WINDOWPOS* position);
  void OnSize(HWND window, WPARAM wparam, LPARAM lparam);
  void OnActivate(HWND window, WPARAM wparam);
  LRESULT OnKey(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool key_up);
  LRESULT OnButtonMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, EventKind kind);
  LRESULT OnCustomMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool* handled);
  // HandleMessage's message families. Each answers a message it stops, or nothing to let
  // it go on to default processing.
  std::optional<LRESULT> OnLifecycleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnPaintingMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnPlacementMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnKeyboardMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnTimerOrCommand(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnClose(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnNcDestroy(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnWindowPosChanged(HWND window);
  void OnQueryOpen(HWND window);
  // The pointer: tracking, the hot element under a message's own point, and dragging.
  void ArmTracking(HWND window);
  // Without a captured element: the element under the message's point becomes the hot
  // element, with its leave and enter messages, before the message is routed.
  void TakePointerAt(HWND window, LPARAM lparam);
  // Sends leave to the previous hot element and hover to the new one when they differ.
  void NotifyHotChange(HWND window, LPARAM lparam);
  // A client point of a mouse message in units; keeps the device point for dragging.
  LPARAM PointInUnits(LPARAM device);
  void OnMouseMove(HWND window, WPARAM wparam, LPARAM lparam);
  void OnMouseLeave(HWND window, LPARAM lparam);
  // A tick of the watch a leave starts: a pointer found back over the window is a move there.
  void OnPointerWatch(HWND window);
  // The element a release goes to: the one that took the press (0: the window took it),
  // or the hot element when no press was seen.
  int ReleaseTarget(int pressed, bool on_window) const;
  void RememberPress(UINT message, int element);
  void BeginPressThatMayDrag(HWND window, LPARAM lparam);
  void StartDrag(HWND window, LPARAM lparam);
  void DragTo(HWND window, LPARAM lparam);
  // Ends a press that may drag and any drag; true when the window had moved with it.
  bool EndPressDrag(HWND window);
  void OnDestroy(HWND window);
  void OnSystemCommand(WPARAM command);
  // The border zone under a mouse message's point that resizes the window, nullptr outside.
  const ResizeZone* ResizeZoneAt(HWND window, LPARAM lparam) const;
  void SyncAttachedWindows(HWND window, std::optional<bool> shown);
  LRESULT DefaultProcessing(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  GdiRegion OutlineRegion(int width, int height) const;
  void DrawFrame(Buffer& target, int width, int height);
  void DrawPicture(Buffer& target, const GdiRegion& outline);
  void DrawSkinAndDecorations(Buffer& target, const GdiRegion& outline);
  void DrawDecorations(Buffer& target);
  int AddDecorationOf(const ByteSet& picture, bool nine_slice, std::optional<int> x, std::optional<int> y,
                      std::optional<int> width, std::optional<int> height, int alpha, bool redraw);
  void StorePicture(const ByteSet& picture, float picture_scale = 1.0f);
  // Moves and sizes the embedded skinned windows to a new scale of this one, keeping their
  // place and size in units.
  void ScaleEmbeddedChildren(float scale);
  RECT CaptionLayout();     // the caption text's layout rectangle
  RECT CaptionPaintRect();  // everything the caption text paints, glow included
  void StoreCaptionStrip();
  // A non-layered window cannot show a picture's transparency: the picture fades into its
  // average right-edge colour, which becomes the background colour.
  void FlattenPicture(int samples, bool right_band);
  bool HasSkinImage() const { return Skin().IsLoaded(); }
  // Composes the window into the composite cache, whole or (when the cache has the window's
  // size) inside the request's dirty rectangle; false when there is nothing to compose into.
  bool ComposeIntoCache(const ComposeRequest& request);
  // A copy of the image ComposeIntoCache leaves in the cache.
  Buffer ComposeWith(const ComposeRequest& request);
  // The dirty rectangle of a partial request, clamped to the window; none for a full one.
  std::optional<RECT> DirtyRect(const ComposeRequest& request, const RECT& bounds);
  // Blends the fade source, the background, the element buffers and the embedded child
  // windows onto `dc`, only inside `dirty` when given.
  void BlendLayers(HDC dc, const ComposeRequest& request, const RECT* dirty);
  HWND EmbeddingParent() const;
  bool EmbeddedInLayeredParent() const;
  // An embedded child of a non-layered parent shows its ancestors' backgrounds under itself.
  void BlendAncestorBackgrounds(HDC dc);
  // True when the composite cache has the size of `bounds` (the window at (0, 0)).
  bool CacheFits(const RECT& bounds) const;
  void ComposeAndPresent();
  void ExcludeChildWindows(HDC dc);
  // Paints the last composite onto a window DC (WM_PAINT, WM_ERASEBKGND).
  void CopyCacheTo(HDC dc);
  void SetFocusTo(int number, bool notify_old_only_if_focusable);

  // --- the keyboard (keyboard_navigation.cpp) ---
  // Tab, Shift+Tab, Space, Enter and Esc on WM_KEYDOWN / WM_KEYUP; true when the key was
  // taken and must go no further. Any key going down shows the focus cue.
  bool OnNavigationKey(UINT message, WPARAM key, LPARAM lparam);
  // Moves the focus to the next (or previous) element in Tab order; false when it stays.
  bool MoveFocus(bool backwards);
  // A focused element that was disabled or hidden hands the focus on.
  void KeepFocusOnFitElement();
  void ShowFocusCue();
  void OnUpdateUiState(WPARAM wparam);
  // Shows or hides the focus cue and repaints the focused element when it changed.
  void ApplyFocusCue(bool shown);
  // The focus cue of a skinned owner; nothing when the owner is no skinned window.
  std::optional<bool> OwnerFocusCue() const;
  // A new window owned by a skinned one starts with the owner's focus cue.
  void TakeOwnerUiState();
  // Does what a click on the element does; false when there is no such element.
  bool PressElement(int number);

  // Which flags of a redraw apply (Redraw and its named forms).
  enum RedrawStep : unsigned { kRepaintElements = 1, kPresentResult = 2 };
  void RedrawLayers(unsigned steps);
  // An explicit presentation of a window that plays no show effect is its first show:
  // marks it shown ("Fc_Ckscxswc"); 1 when it did.
  int MarkShownWithoutEffect();
  // From now on presentations reach the screen ("Fc_Ckscxswc" 1).
  void MarkShown();
  void RecomposeAfterEmbeddedMove(HWND window);
  // Draws the caption text onto the background being rebuilt.
  void DrawCaptionText();
  // The element numbers the window follows (hot, focus, capture) live in its element
  // table, so that releasing an element forgets them; a window without a record has none.
  TrackedElements& Tracked();
  const TrackedElements& Tracked() const;

  struct Decoration {
    StateImage slices;  // nine-slice decorations
    ByteSet picture;    // stretched decorations
    RECT rect;          // x, y, width, height
    int alpha;
    bool drawn;
  };
  // What the background is made of, and the buffer it is painted into ("Fcsx_bjcj").
  struct BackgroundLayer {
    ByteSet picture;  // PNG
    int picture_mode = 0;
    bool nine_slice = false;   // the picture has guide lines
    StateImage picture_slices;  // the picture cut into nine slices, when it has guide lines
    int colour = kNoColour;
    int alpha = 255;
    std::vector<Decoration> decorations;
    Buffer buffer;
    bool ready = false;  // WM_ERASEBKGND may copy the cache
  };
  struct FrameStyle {
    bool drawn = false;
    bool thin = false;
    bool smooth_corners = false;
    COLORREF border_colour = 0;
    int width = 0;        // the frame (or the skin's border) in pixels
    int clip_inset = 0;   // "CK_bkdkd": elements stay inside it
    int clip_corner = 0;  // "Ck_tmyjd"
  };
  struct CaptionPlace {
    RECT rect = {};        // the caption text's box
    Buffer strip;          // the background under the text and its glow
    RECT strip_rect = {};  // where the strip was taken
  };
  struct FadeState {
    Buffer source;         // the old background being faded out ("Fc_Jbcj")
    int next_alpha = 0;    // the next step's alpha
    int shown_alpha = 0;   // the alpha shown now ("Fc_Jbtmd")
    bool running = false;  // "Fc_Bjjbz"
  };
  struct PointerState {
    bool tracking_armed = false;   // TrackMouseEvent asked for hover and leave
    bool leave_rechecked = false;  // a leave found the pointer still inside; the next one is believed
    bool press_may_drag = false;   // a press on the background or a label, not yet moved
    bool caption_drag_started = false;  // the window follows the pointer until the release
    bool holds_capture = false;    // the window took the system capture for that press
    POINT press_offset = {};       // the press's point, from the window's top-left corner
    bool left_on_window = false;   // the window itself (no element) took the left press
    bool right_on_window = false;  // ... the right press
    POINT device_point = {};       // the latest mouse message's point in device pixels
  };
  struct Placement {
    bool maximized = false, minimized = false, restore_to_maximized = false;
    bool max_bounds_set = false;
    RECT max_bounds = {};  // x, y, width, height
    int logical_width = 0, logical_height = 0;
    bool growing = false;  // the size being applied is larger than the last
  };
  struct WindowMode {
    bool layered = false;
    bool embedded = false, reparented = false;
    bool modal = false;
    bool draggable = true, resizable = false;
    bool follow_owner = false;
    int attached_slot = 0;  // 1-based slot in the owner's attached list
    int show_effect = 0, close_effect = 0;
    int caption_button_style = 0;
  };
  struct Lifecycle {
    bool first_show_pending = false;
    bool needs_recompose = false;
    bool closing = false;  // a modal window's WM_CLOSE was accepted
    bool shown = false;    // "Fc_Ckscxswc": presented the first time; nothing reaches the screen before
    bool dialog_open = false;  // EVENT_SYSTEM_DIALOGSTART was announced, its end not yet
    bool rescaling = false;  // a new scale is being applied: nothing reaches the screen meanwhile
  };
  struct WindowRoutines {
    Routine on_create, on_close, on_sizing, on_moving, on_skin_button, on_menu_button;
  };

  HWND owner_ = nullptr;
  HWND window_ = nullptr;
  int record_number_ = 0;
  WindowMode mode_;
  Placement placement_;
  BackgroundLayer background_;
  FrameStyle frame_;
  CaptionStyle caption_;
  CaptionPlace caption_place_;
  FadeState fade_;
  PointerState pointer_;
  Lifecycle lifecycle_;
  WindowRoutines routines_;
  Buffer composite_;  // "Fcsx_gycj"
  ByteSet icon_;
  const PictureSet* icon_pictures_ = nullptr;
  HCURSOR cursor_ = nullptr;  // owned when loaded from a file
  Text class_name_;           // CreateNew's own class, registered until the object goes
  std::vector<HWND> disabled_windows_;
  WNDPROC previous_proc_ = nullptr;
  std::vector<std::pair<WindowMethod, Routine>> routine_cache_;
  TrackedElements no_tracking_;  // what Tracked gives without a record: always empty
  int presentations_ = 0;
  float pending_scale_ = 0.0f;  // CreateNew's scale until WM_CREATE takes the record
  bool keeps_focus_while_hidden_ = false;  // the window is hiding its elements with itself
};

// A window's rectangle, in its parent's client coordinates when it is a child window.
RECT WindowRectInParent(HWND window);
// The compositor: blends the background, the element buffers and embedded child windows
// into a window-sized image. The caller owns the result. Renews the composite cache.
Buffer ComposeWindow(HWND window, const ComposeRequest& request = {});
// Composes the whole window into its composite cache and returns the cache itself, with no
// copy made; valid until the window is composed again. nullptr for a window not skinned.
const Buffer* ComposeWindowInCache(HWND window);
// Limits a DC's clip to where element `number` may paint: its ancestors' rectangles and
// the window's content shape (inside the frame). With `rect`, also to that rectangle.
void ClipElement(HWND window, int number, HDC dc, const RECT* rect = nullptr);
// Presents a layered window's image with per-pixel alpha, where the window stands; with a
// dirty rectangle only that part changes.
bool UpdateLayered(HWND window, HDC source, int alpha = 255, const RECT* dirty = nullptr);
// Presents `width` x `height` pixels of `source` from (source_x, source_y) as the whole
// layered window, moved to (x, y) in screen coordinates and sized to width x height: the
// frames of the show and close effects.
bool UpdateLayered(HWND window, HDC source, int alpha, int x, int y, int width, int height, int source_x = 0,
                   int source_y = 0);
// What a drawn control calls to put its part of the window on the screen: the host
// composes `rect` (window coordinates) and presents it. Guarded: nothing happens before the
// window's first show ("Fc_Ckscxswc"), nor while a presentation of a part is under way
// ("Fc_Gxzy", set for its duration). Nothing for a window that is not skinned.
void PresentHostRect(HWND host, const RECT& rect);
// Releases every skinned window (window procedure, properties, timers, buffers) without
// sending messages: the exit routine calls it before it destroys the toolkit's objects.
void ReleaseSkinnedWindows();
// Messages the toolkit forwards to the captured or focused element (empty at start-up).
std::vector<UINT>& ForwardedMessages();
// The window procedure of every skinned window: finds the window's object in the registry.
LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
