// Window creation, the registry's record numbers, modal windows and release.
#include <gtest/gtest.h>

#include <memory>

#include "probe.h"
#include "tests/support/test_files.h"

namespace {

// Reads the window property that holds the skinned window's registry record number; a window with
// no such property reads as 0.
LONG_PTR RecordNumber(HWND window) { return reinterpret_cast<LONG_PTR>(GetPropA(window, "Fc_lbID")); }

// Both refusals must leave the first binding intact: a window takes one SkinWindow and a
// SkinWindow takes one window, so the record number and FromHandle stay the same after the two
// failed CreateOn calls.
TEST(WindowRegistry, CreateOnTwiceKeepsTheFirstBinding) {
  HWND window = CreateTestWindow(120, 90);
  SkinWindow first, second;
  ASSERT_EQ(first.CreateOn(window), window);
  LONG_PTR number = RecordNumber(window);
  EXPECT_GT(number, 0);
  EXPECT_EQ(second.CreateOn(window), nullptr) << "window already skinned";
  HWND other = CreateTestWindow(10, 10);
  EXPECT_EQ(first.CreateOn(other), nullptr) << "object already bound";
  DestroyWindow(other);
  EXPECT_EQ(RecordNumber(window), number);
  EXPECT_EQ(SkinWindow::FromHandle(window), &first);
  EXPECT_EQ(GetPropA(window, "CK_Fcck"), reinterpret_cast<HANDLE>(1));
  DestroyWindow(window);
}

// With a background alpha and a frame, the popup becomes a layered window. The alpha asked for,
// 500, comes back unchanged from the alpha query message, and the colour does likewise.
TEST(WindowRegistry, InstallerOptionsMakeALayeredFramedWindow) {
  HWND window = CreateTestWindow(353, 287);
  SkinOptions options;
  options.background_colour = 0xff8800;
  options.background_alpha = 500;
  options.frame = true;
  options.border_colour = 0xff8800;
  SkinWindow skin;
  ASSERT_EQ(skin.CreateOn(window, options), window);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window, "FC_Jytm")), 1);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(skin.FrameWidth(), 3);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(window, "CK_bkdkd")), 2);
  EXPECT_EQ(SendMessageA(window, kMsgGetBackgroundAlpha, 0, 0), 500);
  EXPECT_EQ(SendMessageA(window, kMsgGetBackgroundColour, 0, 0), 0xff8800);
  DestroyWindow(window);
}

// Destroying the window releases its record and clears the object's handle, so the next CreateOn
// on another window takes that freed record with the same number.
TEST(WindowRegistry, AFreedRecordIsReusedWithTheSameNumber) {
  HWND first = CreateTestWindow(50, 50);
  SkinWindow skin;
  ASSERT_TRUE(skin.CreateOn(first));
  LONG_PTR number = RecordNumber(first);
  DestroyWindow(first);
  EXPECT_EQ(skin.Handle(), nullptr) << "released on destruction";
  HWND second = CreateTestWindow(50, 50);
  SkinWindow other;
  ASSERT_TRUE(other.CreateOn(second));
  EXPECT_EQ(RecordNumber(second), number);
  EXPECT_EQ(SkinWindow::FromHandle(second), &other);
  DestroyWindow(second);
}

// Releasing from the destructor while the window lives on must restore the window's own procedure
// and drop the record number, the routine timers and the message handling, all without sending the
// window anything.
TEST(WindowRegistry, ReleaseRestoresTheWindowAndSendsNothing) {
  HWND window = CreateTestWindow(80, 60);
  {
    SkinWindow skin;
    ASSERT_TRUE(skin.CreateOn(window));
    // A 100000 ms interval never fires during the test; the timer exists only to be counted away
    // by the release.
    StartRoutineTimer(window, 7, 100000, [](RoutineArgs) { return 0; });
    EXPECT_NE(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TestWindowProc()));
    // Zeroed only now, after CreateOn and the timer start, so the check below counts only what the
    // destructor causes.
    HostLogOf(window).messages = 0;
  }  // the object goes while its window lives on
  EXPECT_EQ(HostLogOf(window).messages, 0) << "no message from a destructor";
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TestWindowProc()));
  EXPECT_EQ(RecordNumber(window), 0);
  EXPECT_EQ(RoutineTimerCount(window), 0);
  EXPECT_EQ(SendMessageA(window, kMsgGetFocusElement, 0, 0), 0) << "the window is plain again";
  DestroyWindow(window);
}

// A 32 x 32 monochrome cursor file (hot spot 0, 0), all pixels shown in black.
std::string CursorFile() {
  std::string file = {0, 0, 2, 0, 1, 0};  // reserved, type 2 (cursor), one image
  // Writes little-endian values: put16(0x1234) appends 0x34 then 0x12, and put32 writes the low
  // half first.
  auto put16 = [&file](int value) { file += static_cast<char>(value & 0xFF), file += static_cast<char>(value >> 8); };
  auto put32 = [&](int value) { put16(value & 0xFFFF), put16(value >> 16); };
  const int size = 40 + 8 + 128 + 128;  // header, two colours, colour mask, transparency mask
  file += std::string{32, 32, 0, 0};
  put16(0), put16(0), put32(size), put32(22);
  put32(40), put32(32), put32(64), put16(1), put16(1), put32(0), put32(256), put32(0), put32(0), put32(2), put32(0);
  put32(0x000000), put32(0xFFFFFF);
  file += std::string(128, '\0') + std::string(128, '\0');
  return file;
}

// The own cursor is set on the window class, which outlives the SkinWindow. After Release, the
// class must hold the system arrow rather than the cursor handle that the release destroyed.
TEST(WindowRegistry, ReleaseGivesTheClassBackAnArrowInsteadOfTheDestroyedOwnCursor) {
  ScratchFolder folder("cursor");
  ASSERT_TRUE(WriteFileBytes(folder / "own.cur", CursorFile()));
  HWND window = CreateTestWindow(40, 40);
  SkinWindow skin;
  ASSERT_TRUE(skin.CreateOn(window));
  ASSERT_EQ(skin.SetWindowCursor(folder / "own.cur"), 1);
  auto own = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
  ASSERT_NE(own, LoadCursor(nullptr, IDC_ARROW));
  skin.Release();
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)), LoadCursor(nullptr, IDC_ARROW));
  DestroyWindow(window);
}

// ReleaseSkinnedWindows goes over every skinned window and clears each object's handle, as checked
// on the first object.
TEST(WindowRegistry, ReleasingAllWindowsUnhooksEveryOne) {
  HWND first = CreateTestWindow(40, 40), second = CreateTestWindow(40, 40);
  SkinWindow one, two;
  ASSERT_TRUE(one.CreateOn(first));
  ASSERT_TRUE(two.CreateOn(second));
  ReleaseSkinnedWindows();
  for (HWND window : {first, second}) {
    EXPECT_EQ(RecordNumber(window), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TestWindowProc()));
    DestroyWindow(window);
  }
  EXPECT_EQ(one.Handle(), nullptr);
}

// Numbers are given out in order, so the second element gets number + 1, and the next Place takes
// a released number. The buffer count stays level because the freed entry's buffer went before the
// third element painted its own.
TEST(WindowRegistry, AFreedElementEntryIsReusedWithItsNumber) {
  HWND window = CreateTestWindow(80, 60);
  SkinWindow skin;
  ASSERT_TRUE(skin.CreateOn(window));
  std::vector<std::string> log;
  ProbeElement first("A", &log), second("B", &log), third("C", &log);
  int number = first.Place(window, {0, 0, 10, 10});
  EXPECT_EQ(second.Place(window, {10, 0, 20, 10}), number + 1);
  int buffers = Buffer::LiveCount();
  ASSERT_TRUE(ReleaseElement(window, number));  // as a destroyed control leaves it
  EXPECT_EQ(SendElementMessage(number, window, WM_KEYDOWN, 0, 0), 0) << "a free entry receives nothing";
  EXPECT_EQ(third.Place(window, {20, 0, 30, 10}), number);
  EXPECT_EQ(Buffer::LiveCount(), buffers) << "the old entry's buffer went with it";
  log.clear();
  // The reused number must route to the new element only, so the log holds C's entry and nothing
  // from A.
  SendElementMessage(number, window, WM_KEYDOWN, 0, 0);
  EXPECT_EQ(log, std::vector<std::string>{"C:keydown"});
  DestroyWindow(window);
}

// Every piece of tracking that named the element must be cleared along with its timer: focus,
// hover, previous hover and capture. The other element's timer keeps running.
TEST(WindowRegistry, ReleasingAnElementForgetsItsNumbersTimersAndBuffer) {
  HWND window = CreateTestWindow(80, 60);
  SkinWindow skin;
  ASSERT_TRUE(skin.CreateOn(window));
  std::vector<std::string> log;
  ProbeElement element("A", &log), other("B", &log);
  // {true} sets only the first option, focusable, so SetFocusElement accepts the element.
  int number = element.Place(window, {0, 0, 40, 40}, {true});
  other.Place(window, {40, 0, 80, 40}, {true});
  ASSERT_EQ(skin.SetFocusElement(number), 1);
  // (10, 10) lies inside the element's {0, 0, 40, 40}, which makes it the hot element before the
  // release.
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  SetCapturedElement(window, number);
  ASSERT_TRUE(StartThreadTimer(100000, [](RoutineArgs) { return 0; }, window, number));
  UINT_PTR others_timer = StartThreadTimer(100000, [](RoutineArgs) { return 0; }, window, other.GetIndex());
  ASSERT_EQ(RoutineTimerCount(window), 2);
  int buffers = Buffer::LiveCount();

  ASSERT_TRUE(ReleaseElement(window, number));
  EXPECT_FALSE(ReleaseElement(window, number)) << "already released";
  EXPECT_EQ(FindElement(window, number), nullptr);
  EXPECT_EQ(Buffer::LiveCount(), buffers - 1) << "its buffer went with it";
  const TrackedElements& tracked = ElementsOf(window)->tracked;
  EXPECT_EQ(tracked.focused, 0);
  EXPECT_EQ(tracked.hot, 0);
  EXPECT_EQ(tracked.previous_hot, 0);
  EXPECT_EQ(tracked.captured, 0);
  EXPECT_EQ(RoutineTimerCount(window), 1) << "only the other element's timer runs";
  StopThreadTimer(others_timer);
  EXPECT_EQ(RoutineTimerCount(window), 0);
  DestroyWindow(window);
}

// A routine timer under any of the toolkit's own ids for fading, pointer watching and the
// countdown is refused, while an unreserved id such as 770 is accepted.
TEST(RoutineTimers, ToolkitTimerIdsAreNeverGivenToRoutineTimers) {
  HWND window = CreateTestWindow(40, 40);
  for (UINT_PTR id : {kFadeTimerId, kPointerWatchTimerId, kCountdownTimerId})
    EXPECT_FALSE(StartRoutineTimer(window, id, 100000, [](RoutineArgs) { return 0; })) << id;
  EXPECT_EQ(RoutineTimerCount(window), 0);
  EXPECT_TRUE(StartRoutineTimer(window, 770, 100000, [](RoutineArgs) { return 0; }));
  StopRoutineTimers(window);
  DestroyWindow(window);
}

// The routine receives 0 for the window, WM_TIMER, and the id the system gave, which equals what
// StartThreadTimer returned. Stopping the timer from inside its own routine leaves no timer
// counted.
TEST(RoutineTimers, AThreadTimerReachesItsRoutineWithTheSystemsId) {
  std::vector<UINT_PTR> ticks;
  UINT_PTR id = 0;
  id = StartThreadTimer(1, [&](RoutineArgs args) {
    EXPECT_EQ(args[0], 0) << "no window";
    EXPECT_EQ(static_cast<UINT>(args[1]), static_cast<UINT>(WM_TIMER));
    ticks.push_back(static_cast<UINT_PTR>(args[2]));
    StopThreadTimer(static_cast<UINT_PTR>(args[2]));  // stopping itself while it runs
    return 0;
  });
  ASSERT_NE(id, 0u);
  MSG message;
  while (ticks.empty() && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  EXPECT_EQ(ticks, std::vector<UINT_PTR>{id});
  EXPECT_EQ(RoutineTimerCount(nullptr), 0);
}

// The follower starts at (10, 20) and is placed relative to its owner at (100, 100), giving (110,
// 120). Moving the owner to (300, 200) then moves the follower to (310, 220).
TEST(WindowRegistry, AFollowerKeepsItsOffsetToItsOwner) {
  HWND owner_window = CreateTestWindow(200, 150);  // at (100, 100)
  HWND follower_window = CreateTestWindow(50, 40);
  SetWindowPos(follower_window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SkinWindow owner, follower;
  ASSERT_TRUE(owner.CreateOn(owner_window));
  SkinOptions options;
  options.owner = owner_window;
  options.follow_owner = true;
  ASSERT_TRUE(follower.CreateOn(follower_window, options));
  RECT rect;
  GetWindowRect(follower_window, &rect);
  EXPECT_EQ(rect.left, 110);
  EXPECT_EQ(rect.top, 120);
  SetWindowPos(owner_window, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(follower_window, &rect);
  EXPECT_EQ(rect.left, 310);
  EXPECT_EQ(rect.top, 220);
  DestroyWindow(follower_window);
  EXPECT_EQ(follower.FreeAttachedSlot(owner_window), 1) << "the follower's entry is free again";
  DestroyWindow(owner_window);
}

// With no modal window open, the count answers -1 rather than 0.
TEST(WindowRegistry, NoModalWindowMeansMinusOne) { EXPECT_EQ(SkinWindow::LiveWindowCount(), -1); }

// The modal window must disable only the windows that were enabled and re-enable each of them once
// on closing. A window that was disabled beforehand stays disabled and gets no WM_ENABLE.
TEST(ModalWindow, ClosingReenablesExactlyTheDisabledWindowsOnce) {
  HWND enabled = CreateTestWindow(60, 60);
  HWND disabled = CreateTestWindow(60, 60);
  EnableWindow(disabled, FALSE);
  // Zeroed after EnableWindow(FALSE) so that only the enables caused by the modal window are
  // counted.
  HostLogOf(enabled).enables = HostLogOf(disabled).enables = 0;

  SkinWindow box;
  int closes = 0, live_while_open = 0;
  bool owner_disabled_while_open = false;
  box.SetOnClose([&](RoutineArgs args) {
    ++closes;
    live_while_open = SkinWindow::LiveWindowCount();
    owner_disabled_while_open = !IsWindowEnabled(enabled);
    // The second WM_CLOSE is sent from inside the routine itself, so the re-enabling must still
    // run only once when closing is entered twice.
    if (closes == 1) SendMessageA(WordToWindow(args[0]), WM_CLOSE, 0, 0);  // WM_CLOSE arrives twice
    return 1;
  });
  CreateNewOptions options;
  options.modal = true;
  options.width = 100;
  options.height = 80;
  // The posted WM_CLOSE waits in the queue for the modal loop, and CreateNew returns only after
  // that loop has ended.
  options.on_create = [](RoutineArgs args) { return PostMessageA(WordToWindow(args[0]), WM_CLOSE, 0, 0); };
  HWND window = box.CreateNew(options);

  EXPECT_TRUE(window);
  EXPECT_FALSE(IsWindow(window)) << "a modal CreateNew returns after its window is gone";
  EXPECT_EQ(closes, 2);
  // One live window is counted while the modal box is open, against -1 once it is gone.
  EXPECT_EQ(live_while_open, 1);
  EXPECT_TRUE(owner_disabled_while_open);
  EXPECT_TRUE(IsWindowEnabled(enabled));
  EXPECT_EQ(HostLogOf(enabled).enables, 1);
  EXPECT_FALSE(IsWindowEnabled(disabled)) << "it was not disabled by the modal window";
  EXPECT_EQ(HostLogOf(disabled).enables, 0);
  EXPECT_EQ(SkinWindow::LiveWindowCount(), -1);
  DestroyWindow(enabled);
  DestroyWindow(disabled);
}

// The caption font and text set from the creation routine must survive the rest of creation. A
// later CreateNew without such a routine gets the default style (size 13, glow on) and its own
// caption.
TEST(NewWindow, KeepsTheCaptionAndFontItsCreationRoutineSet) {
  SkinWindow box;
  CreateNewOptions options;
  options.caption = "提示";
  options.on_create = [&box](RoutineArgs) {
    box.SetCaptionFont("宋体", 0x0000ff, 20, 1, 0, 0x00ff00);
    box.Caption("提示 (5)", 0);
    return 1;
  };
  HWND window = box.CreateNew(options);
  ASSERT_TRUE(window);
  const SkinWindow::CaptionStyle& caption = box.GetCaptionStyle();
  EXPECT_EQ(caption.size, 20);
  EXPECT_EQ(caption.colour, 0x0000ffu);
  EXPECT_EQ(caption.style, 1);
  EXPECT_FALSE(caption.glow);
  EXPECT_EQ(box.GetText().value_or(""), "提示 (5)");
  DestroyWindow(window);

  CreateNewOptions plain;  // a routine that sets nothing leaves the defaults
  plain.caption = "标题";
  HWND other = box.CreateNew(plain);
  ASSERT_TRUE(other);
  EXPECT_EQ(box.GetCaptionStyle().size, 13);
  EXPECT_TRUE(box.GetCaptionStyle().glow);
  EXPECT_EQ(box.GetText().value_or(""), "标题");
  DestroyWindow(other);
}

// Close called from the creation routine with no close routine set must still end the window, so
// the modal CreateNew returns the handle of a destroyed window.
TEST(ModalWindow, AWindowWithoutACloseRoutineMayClose) {
  SkinWindow box;
  CreateNewOptions options;
  options.modal = true;
  options.on_create = [&box](RoutineArgs) { return box.Close(); };  // through the modal loop
  HWND window = box.CreateNew(options);
  EXPECT_TRUE(window);
  EXPECT_FALSE(IsWindow(window));
}

// PostQuitMessage inside the modal loop ends that loop while the window is still alive. The
// WM_QUIT, with its code 7, must stay queued for the caller's own loop.
TEST(ModalWindow, QuitEndsTheModalLoopAndReachesTheOuterLoop) {
  HWND other = CreateTestWindow(60, 60);
  SkinWindow box;
  CreateNewOptions options;
  options.modal = true;
  options.on_create = [](RoutineArgs) {
    PostQuitMessage(7);
    return 0;
  };
  HWND window = box.CreateNew(options);
  ASSERT_TRUE(IsWindow(window));
  MSG message;
  bool quit_seen = false;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    if (message.message == WM_QUIT) quit_seen = message.wParam == 7;
  EXPECT_TRUE(quit_seen);
  EXPECT_FALSE(IsWindowEnabled(other)) << "still disabled while the modal window exists";
  DestroyWindow(window);
  EXPECT_EQ(SkinWindow::LiveWindowCount(), -1);
  EXPECT_TRUE(IsWindowEnabled(other)) << "a modal window destroyed without closing re-enables what it disabled";
  DestroyWindow(other);
}

// Centred on the owner: x = 100 + (300 - 100) / 2 = 200 and y = 100 + (200 - 80) / 2 = 160.
TEST(ModalWindow, ANewWindowWithoutPositionIsCentredOnItsOwner) {
  HWND owner = CreateTestWindow(300, 200);  // at (100, 100)
  SkinWindow box;
  CreateNewOptions options;
  options.owner = owner;
  options.width = 100;
  options.height = 80;
  HWND window = box.CreateNew(options);
  ASSERT_TRUE(window);
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 100 + (300 - 100) / 2);
  EXPECT_EQ(rect.top, 100 + (200 - 80) / 2);
  EXPECT_EQ(SkinWindow::FromHandle(window), &box);
  DestroyWindow(window);
  DestroyWindow(owner);
}

// The caption strip from the first window must not be remembered when its freed record goes to a
// window without caption buttons, even though a new element there takes the strip's old element
// number.
TEST(WindowRegistry, ARecordTakenAgainKeepsNoCaptionStripOfTheWindowBefore) {
  // The maker places a probe element as the strip near the top-right of the 200-wide host; it is
  // reset to null before the second window, so no strip is made there.
  SetCaptionStripMaker([](HWND host, const CaptionStripRequest&) {
    auto strip = std::make_unique<ProbeElement>("strip", nullptr);
    strip->Place(host, {150, 0, 190, 20});
    return std::unique_ptr<UiElement>(std::move(strip));
  });
  HWND first = CreateTestWindow(200, 150);
  SkinWindow before;
  SkinOptions with_buttons;
  with_buttons.caption_buttons = kCaptionClose;
  ASSERT_EQ(before.CreateOn(first, with_buttons), first);
  LONG_PTR number = RecordNumber(first);
  ASSERT_GT(before.CaptionStripNumber(), 0);
  DestroyWindow(first);  // frees the record
  SetCaptionStripMaker(nullptr);

  HWND second = CreateTestWindow(200, 150);
  SkinWindow after;
  ASSERT_EQ(after.CreateOn(second), second);  // no caption buttons
  ASSERT_EQ(RecordNumber(second), number) << "the freed record is taken again";
  std::vector<std::string> log;
  ProbeElement element("E", &log);
  element.Place(second, {10, 10, 50, 50});  // takes the number the old strip had
  EXPECT_EQ(after.CaptionStripNumber(), 0);
  RECT hot = after.GetHotCaptionRect();
  EXPECT_TRUE(IsRectEmpty(&hot));
  DestroyWindow(second);
}

// Sits above the skinned window's procedure and forwards every message to the procedure it
// replaced, which is kept in a window property.
LRESULT CALLBACK SubclassAbove(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto below = reinterpret_cast<WNDPROC>(GetPropA(window, "QuillonTestBelow"));
  return CallWindowProcA(below, window, message, wparam, lparam);
}

TEST(WindowRegistry, ReleaseUnderAnotherSubclassKeepsTheWayToTheWindowsOwnProcedure) {
  HWND window = CreateTestWindow(100, 80);
  auto skin = std::make_unique<SkinWindow>();
  ASSERT_EQ(skin->CreateOn(window), window);
  // Another subclass sits above the skinned window's routine: release cannot unhook it.
  LONG_PTR below = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassAbove));
  SetPropA(window, "QuillonTestBelow", reinterpret_cast<HANDLE>(below));
  skin.reset();  // releases the window
  EXPECT_EQ(RecordNumber(window), 0);
  // The window's own procedure stays in this property after release; that is how the skinned
  // routine, still reached from the subclass above, passes messages on.
  EXPECT_EQ(GetPropA(window, "Fc_hProc"), reinterpret_cast<HANDLE>(TestWindowProc()));
  int messages = HostLogOf(window).messages;
  SendMessageA(window, WM_USER + 77, 0, 0);
  EXPECT_EQ(HostLogOf(window).messages, messages + 1) << "default processing still reaches the window's own procedure";
  // Putting the own procedure back before destruction takes both the subclass and the skinned
  // routine out of the chain.
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TestWindowProc()));
  RemovePropA(window, "QuillonTestBelow");
  DestroyWindow(window);
}

}  // namespace
