// The pointer through real posted messages: every button message finds its own element,
// a release goes where its press went, and a drag keeps the pressed point under the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "probe.h"

namespace {

// Where a step happens: on element A, on element B, on the background, or nowhere (a
// message without a point).
enum class Spot { kA, kB, kBackground, kNone };

// One posted message and the spot its point is taken from.
struct Step {
  UINT message;
  Spot spot;
};

class PointerTest : public ::testing::Test {
 protected:
  // Client rectangles; PointOf's A point (50, 40) and B point (140, 40) fall inside them, and the
  // background point (100, 120) lies in neither.
  static constexpr RECT kRectA = {20, 20, 80, 60}, kRectB = {110, 20, 170, 60};

  void SetUp() override {
    window_ = CreateTestWindow(200, 150);
    ASSERT_TRUE(window_);
    SkinOptions options;
    options.background_colour = 0x808080;
    options.frame = true;  // frame width 3
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
    a_ = AddButton("A", kRectA, &clicks_a_);
    b_ = AddButton("B", kRectB, &clicks_b_);
  }
  void TearDown() override {
    // Releases any capture a test left behind so it cannot reach past the window's destruction
    // into the next test.
    ReleaseCapture();
    DestroyWindow(window_);
    PumpMessages();
  }

  // A focusable probe whose click routine counts.
  ProbeElement* AddButton(const char* name, const RECT& rect, int* clicks) {
    elements_.push_back(std::make_unique<ProbeElement>(name, &log_));
    ProbeElement* element = elements_.back().get();
    element->Place(window_, rect, {true});
    element->SetOnClick([clicks](RoutineArgs) {
      ++*clicks;
      return 1;
    });
    return element;
  }

  static LPARAM PointOf(Spot spot) {
    switch (spot) {
      case Spot::kA: return MAKELPARAM(50, 40);
      case Spot::kB: return MAKELPARAM(140, 40);
      case Spot::kBackground: return MAKELPARAM(100, 120);
      // kNone posts the point (0, 0), which the messages using it do not read.
      case Spot::kNone: break;
    }
    return 0;
  }

  // Posts the steps as the system would queue them and runs them.
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      // Only button presses carry a key flag; moves and releases carry 0, so a move posted through
      // Run never reports a held button, unlike the drag test's own moves.
      WPARAM keys = step.message == WM_LBUTTONDOWN ? MK_LBUTTON : step.message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
      PostMessageA(window_, step.message, keys, PointOf(step.spot));
      // Pumping after each post lets every step be handled before the next is queued, so no two
      // steps reach the window together.
      PumpMessages();
    }
  }

  std::vector<std::string> Of(const char* name) const {
    std::vector<std::string> picked;
    for (const std::string& entry : log_)
      if (entry.rfind(std::string(name) + ":", 0) == 0) picked.push_back(entry.substr(entry.find(':') + 1));
    return picked;
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  std::vector<std::unique_ptr<ProbeElement>> elements_;
  std::vector<std::string> log_;
  ProbeElement *a_ = nullptr, *b_ = nullptr;
  int clicks_a_ = 0, clicks_b_ = 0;
};

struct ClickCase {
  const char* what;
  std::vector<Step> steps;
  int clicks_a, clicks_b;
};

TEST_F(PointerTest, EveryButtonMessageHitTestsItsOwnPointAndTheReleaseGoesWhereThePressWent) {
  const ClickCase cases[] = {
      {"a move over A, a leave, then a press and release at A",
       {{WM_MOUSEMOVE, Spot::kA}, {WM_MOUSELEAVE, Spot::kNone}, {WM_LBUTTONDOWN, Spot::kA}, {WM_LBUTTONUP, Spot::kA}},
       1, 0},
      {"a leave from A, then a move straight back onto A, then a click",
       {{WM_MOUSEMOVE, Spot::kA}, {WM_MOUSELEAVE, Spot::kNone}, {WM_MOUSEMOVE, Spot::kA},
        {WM_LBUTTONDOWN, Spot::kA}, {WM_LBUTTONUP, Spot::kA}},
       1, 0},
      {"a press and release at B while A is remembered",
       {{WM_MOUSEMOVE, Spot::kA}, {WM_LBUTTONDOWN, Spot::kB}, {WM_LBUTTONUP, Spot::kB}}, 0, 1},
      {"a press with no move at all", {{WM_LBUTTONDOWN, Spot::kA}, {WM_LBUTTONUP, Spot::kA}}, 1, 0},
      {"a press on A moved off and released on B clicks nothing",
       {{WM_LBUTTONDOWN, Spot::kA}, {WM_MOUSEMOVE, Spot::kB}, {WM_LBUTTONUP, Spot::kB}}, 0, 0},
      {"a press on the background released on A clicks nothing",
       {{WM_LBUTTONDOWN, Spot::kBackground}, {WM_LBUTTONUP, Spot::kA}}, 0, 0},
      {"three clicks after a leave are three clicks",
       {{WM_MOUSEMOVE, Spot::kA}, {WM_MOUSELEAVE, Spot::kNone}, {WM_LBUTTONDOWN, Spot::kA}, {WM_LBUTTONUP, Spot::kA},
        {WM_LBUTTONDOWN, Spot::kA}, {WM_LBUTTONUP, Spot::kA}, {WM_LBUTTONDOWN, Spot::kA}, {WM_LBUTTONUP, Spot::kA}},
       3, 0},
  };
  for (const ClickCase& click : cases) {
    // Each case starts with the pointer away from both elements.
    Run({{WM_MOUSEMOVE, Spot::kBackground}, {WM_MOUSELEAVE, Spot::kNone}});
    clicks_a_ = clicks_b_ = 0;
    log_.clear();
    Run(click.steps);
    EXPECT_EQ(clicks_a_, click.clicks_a) << click.what;
    EXPECT_EQ(clicks_b_, click.clicks_b) << click.what;
  }
}

TEST_F(PointerTest, AnElementPressedWithoutAMoveIsEnteredBeforeItIsPressedAndGetsItsRelease) {
  // With no move before it, A must still log hover before down.
  Run({{WM_LBUTTONDOWN, Spot::kA}});
  std::vector<std::string> a = Of("A");
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a.front(), "hover") << "the element shows its hover face before the press";
  EXPECT_EQ(a.back(), "down");
  log_.clear();
  // B is only passed over, so no click is counted for either; the release is logged on A, where
  // the press went.
  Run({{WM_MOUSEMOVE, Spot::kB}, {WM_LBUTTONUP, Spot::kB}});
  EXPECT_EQ(Of("A"), (std::vector<std::string>{"leave", "up"})) << "the release goes to the element pressed";
  EXPECT_EQ(Of("B"), (std::vector<std::string>{"move", "hover"})) << "B only sees the pointer pass";
}

TEST_F(PointerTest, RightButtonMessagesFindTheirOwnElementToo) {
  std::vector<RoutineWord> downs, ups;
  a_->SetOnRightDown([&](RoutineArgs args) {
    // args[0] is the element's index, checked against A's own index.
    downs.push_back(args[0]);
    return 1;
  });
  a_->SetOnRightUp([&](RoutineArgs args) {
    ups.push_back(args[0]);
    return 1;
  });
  Run({{WM_MOUSEMOVE, Spot::kB}, {WM_MOUSELEAVE, Spot::kNone}, {WM_RBUTTONDOWN, Spot::kA}, {WM_RBUTTONUP, Spot::kA}});
  EXPECT_EQ(downs, std::vector<RoutineWord>{a_->GetIndex()});
  EXPECT_EQ(ups, std::vector<RoutineWord>{a_->GetIndex()});
}

// Drags: the pointer's screen path and where the window must be after each step.
struct DragCase {
  const char* what;
  POINT press;               // client point of the press
  std::vector<POINT> steps;  // pointer moves, relative to the press, on the screen
};

// The press lands on the background or the frame, so the window takes the capture. Each step must
// move the window by exactly the step's offset. For example, after step 3 of ten_steps the origin
// is start.x + 30, which keeps the pressed point under the pointer. The third case's first step
// ends at client y 200, below the 150-high window.
TEST_F(PointerTest, ADraggedWindowKeepsThePressedPointUnderThePointerFromTheFirstStep) {
  std::vector<POINT> ten_steps;
  for (int step = 1; step <= 10; ++step) ten_steps.push_back(POINT{10 * step, 0});
  const DragCase cases[] = {
      {"ten steps of ten pixels from the background", {100, 120}, ten_steps},
      {"from y 3 of the caption, on the frame", {60, 3}, ten_steps},
      {"a first step that already leaves the window", {100, 140}, {{0, 60}, {-40, 200}, {5, 5}}},
  };
  for (const DragCase& drag : cases) {
    POINT start = WindowOrigin(window_);
    POINT pressed_at = {start.x + drag.press.x, start.y + drag.press.y};  // on the screen
    PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(drag.press.x, drag.press.y));
    PumpMessages();
    EXPECT_EQ(GetCapture(), window_) << drag.what << ": the moves after the press reach the window anywhere";
    for (size_t i = 0; i < drag.steps.size(); ++i) {
      // The system gives a mouse message in client coordinates of the window where it is now.
      POINT origin = WindowOrigin(window_);
      POINT pointer = {pressed_at.x + drag.steps[i].x, pressed_at.y + drag.steps[i].y};
      // Each move is given relative to the window's current origin. The short casts keep negative
      // offsets such as -40 intact when packed into the LPARAM.
      PostMessageA(window_, WM_MOUSEMOVE, MK_LBUTTON,
                   MAKELPARAM(static_cast<short>(pointer.x - origin.x), static_cast<short>(pointer.y - origin.y)));
      PumpMessages();
      POINT now = WindowOrigin(window_);
      EXPECT_EQ(now.x, start.x + drag.steps[i].x) << drag.what << ", step " << i + 1;
      EXPECT_EQ(now.y, start.y + drag.steps[i].y) << drag.what << ", step " << i + 1;
    }
    PostMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(drag.press.x, drag.press.y));
    PumpMessages();
    EXPECT_NE(GetCapture(), window_) << drag.what;
    // A drag that ends off the buttons counts no click.
    EXPECT_EQ(clicks_a_ + clicks_b_, 0) << drag.what;
    // Puts the window back in place for the next case; start is read afresh anyway.
    SetWindowPos(window_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

TEST_F(PointerTest, APressOnAButtonNeitherDragsNorTakesTheCapture) {
  POINT start = WindowOrigin(window_);
  Run({{WM_LBUTTONDOWN, Spot::kA}});
  EXPECT_NE(GetCapture(), window_);
  // (70, 50) is still inside A, so even with the button held the window must not move.
  PostMessageA(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 50));
  PumpMessages();
  POINT now = WindowOrigin(window_);
  EXPECT_EQ(now.x, start.x);
  EXPECT_EQ(now.y, start.y);
}

}  // namespace
