// Message routing through real skinned windows: hit testing, hover, capture, focus,
// keyboard focus moves and dragging by the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "draw/image.h"
#include "probe.h"

namespace {

// Packs client coordinates the way mouse messages carry them: x in the low word, y in the high
// word.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Each test gets a fresh kWidth x kHeight test window and skins it as it needs. Its probe elements
// all append "name:kind" entries to one shared log, and the window is destroyed after the test.
class RoutingTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 200, kHeight = 150;

  void SetUp() override {
    window_ = CreateTestWindow(kWidth, kHeight);
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    DestroyWindow(window_);
    // Drains the messages the destruction left queued before the next test creates its window.
    PumpMessages();
  }

  // A failing ASSERT_EQ here returns only from this helper, not from the calling test. frame asks
  // for the layered frame, and resizable turns on the resize zones.
  void Skin(bool frame, bool resizable = false) {
    SkinOptions options;
    options.background_colour = 0x808080;
    options.frame = frame;
    options.resizable = resizable;
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
  }

  // The elements are kept in elements_ so they outlive the call. The returned reference stays
  // valid as the vector grows, because each element lives in its own unique_ptr. Element numbers
  // come from GetIndex in order of placement, which the numbered comments in the hit test rely on.
  ProbeElement& Add(const std::string& name, const RECT& rect, const ProbeOptions& options = {}) {
    elements_.push_back(std::make_unique<ProbeElement>(name, &log_));
    elements_.back()->Place(window_, rect, options);
    return *elements_.back();
  }

  // SendMessageA is synchronous, so the skin has handled and logged the message before Send
  // returns.
  LRESULT Send(UINT message, int x, int y, WPARAM wparam = 0) {
    return SendMessageA(window_, message, wparam, At(x, y));
  }

  // The log entries of the given kinds, in order.
  std::vector<std::string> Only(std::initializer_list<const char*> kinds) const {
    std::vector<std::string> picked;
    // The result keeps log order, not the order of kinds. The kind is the text after the first
    // ':', so "A:hover" matches "hover". An entry without ':' is compared whole, because npos + 1
    // is 0.
    for (const std::string& entry : log_)
      for (const char* kind : kinds)
        if (entry.substr(entry.find(':') + 1) == kind) picked.push_back(entry);
    return picked;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  std::vector<std::unique_ptr<ProbeElement>> elements_;
  std::vector<std::string> log_;
};

// A point in client coordinates and the element number ElementAt is expected to give there.
struct HitCase {
  const char* what;
  int x, y;
  int expected;  // element number, 0 = none
};

TEST_F(RoutingTest, HitTestFindsTheTopmostEnabledElementInsideTheContentArea) {
  Skin(true);  // layered frame: frame width 3
  ASSERT_EQ(skin_.FrameWidth(), 3);
  Add("A", {20, 20, 80, 80});                                                    // 1
  Add("B", {50, 50, 120, 120});                                                  // 2, above A
  Add("C", {25, 25, 40, 40}, {false, true});                                     // 3, disabled, above A
  Add("D", {0, 90, 40, 140});                                                    // 4, touches the frame
  int parent = Add("P", {130, 10, 160, 40}).GetIndex();                         // 5
  Add("E", {150, 30, 190, 60}, {false, false, parent});                         // 6, reaches outside P
  // The cases expect element rectangles to include their right and bottom edges: 80 is inside A
  // and 81 is not. With f = 3 and W = 200 the content area starts at x = 5 and ends before x =
  // 196. So D's part from x = 0 to 4 is never hit, and neither is E's part beyond its parent P.
  const HitCase cases[] = {
      {"overlap: the later element wins", 60, 60, 2},
      {"only the earlier element", 30, 60, 1},
      {"a disabled element on top lets the one below through", 30, 30, 1},
      {"right edge is inside", 80, 30, 1},
      {"bottom edge is inside", 30, 80, 1},
      {"one past the right edge is outside", 81, 30, 0},
      {"x = f + 1 is outside", 4, 100, 0},
      {"x = f + 2 is inside", 5, 100, 4},
      {"x = W - f - 1 is outside", kWidth - 4, 100, 0},
      {"child inside its parent", 155, 35, 6},
      {"child outside its parent", 170, 50, 0},
      {"background", 100, 140, 0},
  };
  // The streamed text names the failing case.
  for (const HitCase& hit : cases) EXPECT_EQ(skin_.ElementAt(hit.x, hit.y), hit.expected) << hit.what;
}

TEST_F(RoutingTest, ResizeGripCornersNeverReportAnElement) {
  Skin(true, true);
  // S covers the whole window, so any point that reports 0 is one the grips take away.
  int number = Add("S", {0, 0, kWidth, kHeight}).GetIndex();
  ASSERT_EQ(skin_.ElementAt(100, 100), number);
  const HitCase cases[] = {
      {"bottom-right grip", kWidth - 5, kHeight - 5, 0},
      {"bottom-left grip", 5, kHeight - 5, 0},
      {"beside the bottom-left grip", 8, kHeight - 5, number},
      {"above the bottom-right grip", kWidth - 5, kHeight - 7, number},
  };
  for (const HitCase& hit : cases) {
    EXPECT_EQ(skin_.ElementAt(hit.x, hit.y), hit.expected) << hit.what;
  }
  // The first call makes S hot. The call on the grip reports no element but must leave S as the
  // hot element.
  skin_.ElementAt(100, 100);
  skin_.ElementAt(kWidth - 5, kHeight - 5);
  EXPECT_EQ(skin_.GetHotElement(), number) << "the grip keeps the hot element";
}

TEST_F(RoutingTest, HoverLeavesTheOldElementBeforeEnteringTheNew) {
  Skin(false);
  Add("A", {10, 10, 60, 60});
  Add("B", {100, 10, 150, 60});
  // Entering A logs a hover; a move inside A logs only a move. Moving to B logs A's leave before
  // B's hover. The move over the background logs B's leave and no move, so there are three moves.
  Send(WM_MOUSEMOVE, 20, 20);
  Send(WM_MOUSEMOVE, 30, 30);  // within A: no hover or leave
  Send(WM_MOUSEMOVE, 120, 20);
  Send(WM_MOUSEMOVE, 180, 100);  // background
  EXPECT_EQ(Only({"hover", "leave"}),
            (std::vector<std::string>{"A:hover", "A:leave", "B:hover", "B:leave"}));
  EXPECT_EQ(Only({"move"}), (std::vector<std::string>{"A:move", "A:move", "B:move"}));
}

TEST_F(RoutingTest, CaptureReceivesEveryMouseMessage) {
  Skin(false);
  int a = Add("A", {10, 10, 60, 60}).GetIndex();
  Add("B", {100, 10, 150, 60});
  // While A holds the capture, each mouse message goes to A, even at (120, 20), which is inside B.
  SetCapturedElement(window_, a);
  Send(WM_MOUSEMOVE, 120, 20);
  Send(WM_LBUTTONDOWN, 120, 20, MK_LBUTTON);
  Send(WM_MOUSEWHEEL, 120, 20);
  Send(WM_LBUTTONUP, 120, 20);
  EXPECT_EQ(log_, (std::vector<std::string>{"A:move", "A:down", "A:wheel", "A:up"}));
  ClearCapturedElement(window_);
  log_.clear();
  Send(WM_MOUSEMOVE, 120, 20);
  // After the capture is cleared, hit testing picks B again.
  EXPECT_EQ(Only({"move"}), std::vector<std::string>{"B:move"});
}

TEST_F(RoutingTest, PressOnAFocusableElementMovesTheFocus) {
  Skin(false);
  int first = Add("F1", {10, 10, 60, 60}, {true}).GetIndex();
  int second = Add("F2", {100, 10, 150, 60}, {true}).GetIndex();
  Add("L", {10, 80, 60, 120});  // a label: not focusable
  Send(WM_MOUSEMOVE, 20, 20);
  Send(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  EXPECT_EQ(skin_.GetFocusElement(), first);
  // The log is cleared so the check below sees only the move from F1 to F2, where the old
  // element's blur comes before the new one's focus.
  log_.clear();
  Send(WM_MOUSEMOVE, 120, 20);
  Send(WM_LBUTTONDOWN, 120, 20, MK_LBUTTON);
  EXPECT_EQ(skin_.GetFocusElement(), second);
  EXPECT_EQ(Only({"focus", "blur"}), (std::vector<std::string>{"F1:blur", "F2:focus"}));
  Send(WM_MOUSEMOVE, 20, 100);
  Send(WM_LBUTTONDOWN, 20, 100, MK_LBUTTON);
  EXPECT_EQ(skin_.GetFocusElement(), second) << "a label does not take the focus";
}

TEST_F(RoutingTest, ClickRoutineRunsOnReleaseOfTheFocusedElement) {
  Skin(false);
  ProbeElement& button = Add("B", {10, 10, 60, 60}, {true});
  std::vector<int> clicks;
  // The click routine receives the element's number as its first argument.
  button.SetOnClick([&](RoutineArgs args) {
    clicks.push_back(args[0]);
    return 1;
  });
  Send(WM_MOUSEMOVE, 20, 20);
  Send(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  Send(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(clicks, std::vector<int>{button.GetIndex()});
  // The release is logged before the before-click message, and the routine runs once.
  EXPECT_EQ(Only({"up", "beforeclick"}), (std::vector<std::string>{"B:up", "B:beforeclick"}));
}

TEST_F(RoutingTest, AnInputMethodCharacterTakenByTheFocusedElementMakesNoMoreChars) {
  Skin(false);
  ProbeElement& field = Add("E", {10, 10, 60, 60}, {true});
  ASSERT_EQ(skin_.SetFocusElement(field.GetIndex()), 1);
  // With answer 0 the element takes the character and nothing else is logged. With answer 1 it is
  // passed on, and two WM_CHAR messages follow; PumpMessages delivers them because they are
  // posted.
  for (LRESULT answer : {0, 1}) {
    log_.clear();
    field.answer = answer;
    SendMessageA(window_, WM_IME_CHAR, 0xD6D0, 1);  // 中
    PumpMessages();
    const std::vector<std::string> taken = {"E:imechar"};
    const std::vector<std::string> passed_on = {"E:imechar", "E:char", "E:char"};
    EXPECT_EQ(Only({"imechar", "char"}), answer == 0 ? taken : passed_on) << "answer " << answer;
  }
}

TEST_F(RoutingTest, TabMovesTheFocusOnKeyUpAndSkipsDisabledElements) {
  Skin(false);
  // The numbers are F1 1, F2 2, P 3, F3 4 and F4 5. Tab from F1 skips F2, which is disabled, and
  // F3, whose parent is disabled, and so lands on F4.
  int first = Add("F1", {10, 10, 30, 30}, {true}).GetIndex();
  Add("F2", {40, 10, 60, 30}, {true, true});  // disabled itself
  int parent = Add("P", {70, 10, 130, 60}, {false, true}).GetIndex();
  Add("F3", {80, 20, 100, 40}, {true, false, parent});  // inside a disabled parent
  int fourth = Add("F4", {140, 10, 160, 30}, {true}).GetIndex();
  // Number 2 is F2.
  EXPECT_EQ(skin_.SetFocusElement(2), 0) << "disabled";
  EXPECT_EQ(skin_.SetFocusElement(parent), 0) << "not focusable";
  ASSERT_EQ(skin_.SetFocusElement(first), 1);
  SendMessageA(window_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(skin_.GetFocusElement(), first) << "not on key down";
  SendMessageA(window_, WM_KEYUP, VK_TAB, 0);
  EXPECT_EQ(skin_.GetFocusElement(), fourth);
  SendMessageA(window_, WM_KEYUP, VK_TAB, 0);
  EXPECT_EQ(skin_.GetFocusElement(), first) << "wraps to the first focusable element";
  // The window message gives the same answer as GetFocusElement.
  EXPECT_EQ(SendMessageA(window_, kMsgGetFocusElement, 0, 0), first);
  Routine focus_next = skin_.MethodRoutine(WindowMethod::kFocusNext);
  EXPECT_EQ(RoutineCall(focus_next, {}), 1);
  EXPECT_EQ(skin_.GetFocusElement(), fourth) << "the same move, run as a routine";
  // Only the first word is read; it names F2, which is disabled, so the answer is 0.
  EXPECT_EQ(RoutineCall(skin_.MethodRoutine(WindowMethod::kSetFocusElement), {2, 99, 99}), 0) << "extra words ignored";
}

TEST_F(RoutingTest, KeysGetDefaultProcessingWhenTheFocusedElementWasReleased) {
  Skin(false);
  int button = Add("B", {10, 10, 60, 60}, {true}).GetIndex();
  ASSERT_EQ(skin_.SetFocusElement(button), 1);
  // After the release the stored focus number names no element.
  ASSERT_TRUE(ReleaseElement(window_, button));
  int before = HostLogOf(window_).messages;
  // Bit 29 of lParam is the context code, set when Alt is held.
  SendMessageA(window_, WM_SYSKEYDOWN, VK_F4, 1 << 29);  // Alt+F4
  // The count rising shows the key reached the window's own procedure even though the focused
  // element is gone.
  EXPECT_GE(HostLogOf(window_).messages, before + 1) << "the window's own procedure got the key";
  EXPECT_EQ(skin_.GetFocusElement(), 0);
}

TEST_F(RoutingTest, DefaultProcessingReachesTheWindowsOwnProcedureWhateverFcHProcHolds) {
  Skin(false);
  int button = Add("B", {10, 10, 60, 60}, {true}).GetIndex();
  ASSERT_EQ(skin_.SetFocusElement(button), 1);
  // A focused control may point "Fc_hProc" at the plain default procedure.
  SetPropA(window_, "Fc_hProc", reinterpret_cast<HANDLE>(&DefWindowProcA));
  int before = HostLogOf(window_).messages;
  SendMessageA(window_, WM_KEYDOWN, 'A', 0);
  SendMessageA(window_, WM_SYSKEYDOWN, VK_SPACE, 1 << 29);
  EXPECT_GE(HostLogOf(window_).messages, before + 2);
  EXPECT_EQ(Only({"keydown"}), std::vector<std::string>{"B:keydown"}) << "the element saw the key first";
}

TEST_F(RoutingTest, GeometrySettersMoveAndSizeTheWindowToTheGivenValue) {
  Skin(false);
  struct Case {
    const char* what;
    std::function<void()> set;
    RECT expected;  // screen rectangle
  } cases[] = {
      {"left", [&] { skin_.Left(130); }, {130, 100, 130 + kWidth, 100 + kHeight}},
      {"top", [&] { skin_.Top(140); }, {130, 140, 130 + kWidth, 140 + kHeight}},
      {"width", [&] { skin_.Width(210); }, {130, 140, 340, 140 + kHeight}},
      {"height", [&] { skin_.Height(120); }, {130, 140, 340, 260}},
  };
  for (const Case& step : cases) {
    step.set();
    RECT rect;
    GetWindowRect(window_, &rect);
    EXPECT_TRUE(EqualRect(&rect, &step.expected))
        << step.what << ": " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  }
}

TEST(SystemCaption, ASkinnedWindowLosesItsSystemCaptionAndHitsWhereItDraws) {
  HWND window = CreateWindowExA(WS_EX_WINDOWEDGE, "QuillonTestHost", "标题", WS_OVERLAPPEDWINDOW, 100, 100, 200, 150,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(window);
  SkinWindow skin;
  ASSERT_EQ(skin.CreateOn(window), window);
  // Skinning removes both the caption and the sizing border from the style.
  EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION);
  EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME);
  RECT window_rect, client;
  GetWindowRect(window, &window_rect);
  GetClientRect(window, &client);
  EXPECT_EQ(window_rect.left, 100);
  EXPECT_EQ(window_rect.top, 100);
  // The window keeps its place, and the whole 200 x 150 window becomes client area with its origin
  // at the window's corner.
  EXPECT_EQ(client.right, 200) << "the client area is the whole window";
  EXPECT_EQ(client.bottom, 150);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 100);
  std::vector<std::string> log;
  ProbeElement element("E", &log);
  element.Place(window, {20, 20, 60, 60});
  // Any point is client area, so the system adds no caption buttons.
  EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(130, 130)), HTCLIENT) << "no system caption buttons";
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(25, 25));
  // (25, 25) lies inside E's rectangle from 20 to 60.
  EXPECT_EQ(skin.GetHotElement(), element.GetIndex()) << "the point drawn at (25, 25) is the point hit";
  DestroyWindow(window);
}

TEST_F(RoutingTest, DraggingStartsFromTheBackgroundOrALabelButNotFromAButton) {
  Skin(false);
  Add("L", {10, 10, 60, 60});
  Add("B", {100, 10, 150, 60}, {true});
  struct DragCase {
    const char* what;
    int x, y;
    int drags;
  } cases[] = {{"label", 20, 20, 1}, {"button", 120, 20, 0}, {"background", 100, 120, 1}};
  for (const DragCase& drag : cases) {
    POINT before = WindowOrigin(window_);
    Send(WM_MOUSEMOVE, drag.x, drag.y);
    Send(WM_LBUTTONDOWN, drag.x, drag.y, MK_LBUTTON);
    Send(WM_MOUSEMOVE, drag.x + 5, drag.y + 5, MK_LBUTTON);
    POINT after = WindowOrigin(window_);  // the release comes where the pressed point now is
    Send(WM_LBUTTONUP, drag.x, drag.y);
    EXPECT_EQ(after.x - before.x, 5 * drag.drags) << drag.what;
    EXPECT_EQ(after.y - before.y, 5 * drag.drags) << drag.what;
    // Each case must end with the capture released, or the next case would start inside a drag.
    EXPECT_NE(GetCapture(), window_) << drag.what << ": the release gives the capture back";
  }
}

TEST_F(RoutingTest, RightButtonRoutinesGetTheElementOrTheWindow) {
  Skin(false);
  ProbeElement& element = Add("A", {10, 10, 60, 60});
  std::vector<std::vector<RoutineWord>> calls;
  // The arguments are the target, the element's number or the window handle as a word, then x and
  // y.
  Routine record = [&](RoutineArgs args) {
    calls.push_back({args[0], args[1], args[2]});
    return 1;
  };
  element.SetOnRightDown(record);
  skin_.SetOnRightUp(record);
  Send(WM_MOUSEMOVE, 20, 30);
  Send(WM_RBUTTONDOWN, 20, 30);
  Send(WM_RBUTTONUP, 20, 30);  // the element has no right-up routine: nothing
  Send(WM_MOUSEMOVE, 100, 100);
  Send(WM_RBUTTONDOWN, 100, 100);  // the window has no right-down routine: nothing
  Send(WM_RBUTTONUP, 100, 100);
  // Only two calls are expected: the element's right-down routine and the window's right-up
  // routine.
  EXPECT_EQ(calls, (std::vector<std::vector<RoutineWord>>{{element.GetIndex(), 20, 30}, {ToWord(window_), 100, 100}}));
  element.answer = 0;  // an element that refuses the message stops the routine
  calls.clear();
  Send(WM_MOUSEMOVE, 20, 30);
  // With answer 0 the element refuses the press, so the routine never runs and the send answers 0.
  EXPECT_EQ(Send(WM_RBUTTONDOWN, 20, 30), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(RoutingTest, TheBorderOfAResizableWindowResizesAndItsInsideDrags) {
  Skin(true, true);  // frame width 3
  Add("L", {50, 50, 100, 100});
  struct ZoneCase {
    const char* what;
    int x, y;
    WPARAM command;  // 0: a drag
  } cases[] = {
      {"left edge", 1, 60, SC_SIZE + 1},         {"right edge", kWidth - 2, 60, SC_SIZE + 2},
      {"top edge", 60, 1, SC_SIZE + 3},          {"bottom edge", 60, kHeight - 2, SC_SIZE + 6},
      {"top-left corner", 2, 2, SC_SIZE + 4},    {"bottom-right corner", kWidth - 2, kHeight - 2, SC_SIZE + 8},
      {"inside, background", 30, 30, 0},         {"inside, on a label", 60, 60, 0},
  };
  for (const ZoneCase& zone : cases) {
    HostLog& log = HostLogOf(window_);
    // Cleared for each case, so each case reads only its own command.
    log.size_command = 0;
    POINT before = WindowOrigin(window_);
    Send(WM_MOUSEMOVE, zone.x, zone.y);
    Send(WM_LBUTTONDOWN, zone.x, zone.y, MK_LBUTTON);
    Send(WM_MOUSEMOVE, zone.x + 1, zone.y + 1, MK_LBUTTON);  // one pixel: still in the zone
    POINT after = WindowOrigin(window_);
    Send(WM_LBUTTONUP, zone.x, zone.y);
    EXPECT_EQ(log.size_command, zone.command) << zone.what;
    // A resize must not move the window; a drag follows the 1-pixel move.
    EXPECT_EQ(after.x - before.x, zone.command ? 0 : 1) << zone.what << ": a drag follows the pointer";
  }
}

// A 12 x 12 nine-slice skin (guides at 4 and 8); its border is 3 pixels wide.
ByteSet SkinPng() {
  // The stride is 12 pixels x 4 bytes = 48. The guide pixels go into row 1 at columns 4 and 8 and
  // into column 1 at rows 4 and 8. If the bitmap cannot be made, the empty result makes Load fail
  // the test's ASSERT.
  std::vector<std::uint32_t> pixels(144, 0xFF00FF00);
  for (int i : {4, 8}) pixels[1 * 12 + i] = pixels[i * 12 + 1] = 0xFFFF00FF;
  Bitmap bitmap;
  if (!bitmap.CreateBitmapFromScan0(12, 12, 48, kPixelFormat32bppArgb, pixels.data())) return {};
  return bitmap.SaveImageToStream(kImageFormatPng);
}

TEST_F(RoutingTest, APlainSkinnedWindowResizesFromFivePixelsAndAMaximisedOneNeitherResizesNorDrags) {
  SkinOptions options;
  options.background_colour = 0x808080;
  options.layered = false;
  options.resizable = true;
  ASSERT_TRUE(options.skin.Load(SkinPng()));
  ASSERT_EQ(skin_.CreateOn(window_, options), window_);
  // The frame is thinner than 5 pixels, yet the resize zones checked below reach x = 5 from each
  // side.
  ASSERT_LT(skin_.FrameWidth(), 5);
  struct Pressed {
    WPARAM size_command;
    int dragged;  // how far the window followed the pointer down
  };
  auto press = [&](int x, int y) {
    HostLog& log = HostLogOf(window_);
    log.size_command = 0;
    POINT before = WindowOrigin(window_);
    Send(WM_MOUSEMOVE, x, y);
    Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // The drag is measured on y, so the pointer moves one pixel down.
    Send(WM_MOUSEMOVE, x, y + 1, MK_LBUTTON);  // one pixel down: still in the zone
    int dragged = WindowOrigin(window_).y - before.y;
    Send(WM_LBUTTONUP, x, y);
    return Pressed{log.size_command, dragged};
  };
  EXPECT_EQ(press(5, 60).size_command, static_cast<WPARAM>(SC_SIZE + 1)) << "x = 5 is the left zone";
  EXPECT_EQ(press(kWidth - 5, 60).size_command, static_cast<WPARAM>(SC_SIZE + 2));
  // At x = 6 the press is past the zone and drags the window.
  EXPECT_EQ(press(6, 60).dragged, 1) << "past the zone the background drags";
  skin_.Maximize();
  PumpMessages();
  ASSERT_TRUE(skin_.IsMaximized());
  // Once maximised, a press on the edge or inside neither resizes nor drags.
  for (POINT point : {POINT{2, 60}, POINT{60, 60}}) {
    Pressed pressed = press(point.x, point.y);
    EXPECT_EQ(pressed.size_command, 0u) << point.x;
    EXPECT_EQ(pressed.dragged, 0) << point.x;
  }
}

TEST_F(RoutingTest, ARoutineThatReturnsZeroStopsTheKey) {
  Skin(false);
  int number = Add("F", {10, 10, 30, 30}, {true}).GetIndex();
  skin_.SetFocusElement(number);
  // The window's key routine runs before the element, and args[1] is the key code. Its 0 for 'Q'
  // stops the key, so the only keydown logged is the one for 'W'.
  skin_.SetOnKeyDown([](RoutineArgs args) { return args[1] == 'Q' ? 0 : 1; });
  log_.clear();
  EXPECT_EQ(SendMessageA(window_, WM_KEYDOWN, 'Q', 0), 0);
  SendMessageA(window_, WM_KEYDOWN, 'W', 0);
  EXPECT_EQ(Only({"keydown"}), std::vector<std::string>{"F:keydown"});
}

TEST_F(RoutingTest, WindowPositionChangesHonourNoSizeAndNoMove) {
  Skin(false);
  // Shown without activation, so the window is visible but the focus stays where it was.
  ShowWindow(window_, SW_SHOWNA);  // sizing routines run for visible windows
  std::vector<std::string> calls;
  skin_.SetOnSizing([&](RoutineArgs args) {
    calls.push_back("size " + std::to_string(args[1]) + "x" + std::to_string(args[2]));
    return 1;
  });
  skin_.SetOnMoving([&](RoutineArgs args) {
    calls.push_back("move " + std::to_string(args[1]) + "," + std::to_string(args[2]));
    return 1;
  });
  // With SWP_NOSIZE only the moving routine runs and the logical size stays 200 x 150.
  SetWindowPos(window_, nullptr, 150, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SIZE size = skin_.LogicalSize();
  EXPECT_EQ(size.cx, kWidth);
  EXPECT_EQ(size.cy, kHeight);
  SetWindowPos(window_, nullptr, 0, 0, 220, 170, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(skin_.LogicalSize().cx, 220);
  // Exactly one call each: the move is not reported as a size, or the size as a move.
  EXPECT_EQ(calls, (std::vector<std::string>{"move 150,160", "size 220x170"}));
}

TEST_F(RoutingTest, NumbersFromOutsideAreCheckedAndFindNothing) {
  Skin(false);
  Add("A", {10, 10, 60, 60}, {true});
  // 0 and 99 name no element, so the message goes nowhere and answers 0.
  EXPECT_EQ(SendElementMessage(0, window_, WM_USER, 0, 0), 0);
  EXPECT_EQ(SendElementMessage(99, window_, WM_USER, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window_, kMsgSetFocusElement, 99, 0), 0);
  // A negative number arrives as a huge WPARAM and must find nothing.
  EXPECT_EQ(SendMessageA(window_, kMsgSetFocusElement, static_cast<WPARAM>(-5), 0), 0);
  SetCapturedElement(window_, 77);  // a stale capture: messages go nowhere, nothing breaks
  // With a capture number that names no element, the press goes nowhere and answers 0.
  EXPECT_EQ(SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20)), 0);
  ClearCapturedElement(window_);

  HWND plain = CreateTestWindow(50, 50);
  SetPropA(plain, "Fc_lbID", reinterpret_cast<HANDLE>(12345));  // a number another process could set
  // Neither a raw number nor a plain small value in the property makes FromHandle accept a window
  // the skin did not create.
  EXPECT_EQ(SkinWindow::FromHandle(plain), nullptr);
  EXPECT_EQ(SendElementMessage(1, plain, WM_USER, 0, 0), 0);
  SetPropA(plain, "Fc_lbID", reinterpret_cast<HANDLE>(1));  // someone else's record
  EXPECT_EQ(SkinWindow::FromHandle(plain), nullptr);
  EXPECT_EQ(SendElementMessage(1, plain, WM_USER, 0, 0), 0);
  RemovePropA(plain, "Fc_lbID");
  DestroyWindow(plain);
}

}  // namespace
