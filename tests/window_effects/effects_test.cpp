// Show and close effects on real windows under Wine: the frame geometry the effects
// follow, the end state each effect leaves (the window's rectangle from the window manager,
// the alpha from the frame trace), buffers back at their count, failed and nested frames,
// and the effects a window plays on its first show and on WM_CLOSE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <utility>

#include "probe.h"
#include "ui/window/window_effects.h"

namespace {

constexpr RECT kWindowRect = {100, 100, 100 + 353, 100 + 287};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT FrameRect(const EffectFrame& frame) {
  return RECT{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
}

RECT WindowRectOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

// What the observer saw: each frame, and the window's rectangle right after it.
struct TracedFrame {
  EffectFrame frame;
  RECT window;
};

class EffectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetEffectFrameObserver({});
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    PumpMessages();
  }

  // A shown skinned window at kWindowRect whose first show plays no effect.
  void ShowSkinned(bool layered = true) {
    window_ = CreateTestWindow(kWindowRect.right - kWindowRect.left, kWindowRect.bottom - kWindowRect.top);
    SkinOptions options;
    options.background_colour = 0x3377FF;
    options.frame = true;
    options.layered = layered;
    ASSERT_EQ(skin_.CreateOn(window_, options), window_);
    ShowWindow(window_, SW_SHOWNA);
    PumpMessages();
  }

  // Traces every frame; `refuse_at` (1-based) makes that frame fail.
  void Trace(int refuse_at = 0) {
    trace_.clear();
    SetEffectFrameObserver([this, refuse_at](HWND window, const EffectFrame& frame) {
      trace_.push_back({frame, WindowRectOf(window)});
      return static_cast<int>(trace_.size()) != refuse_at;
    });
  }

  HWND window_ = nullptr;
  SkinWindow skin_;
  std::vector<TracedFrame> trace_;
};

// --- frame geometry -------------------------------------------------------------------

TEST(EffectFrames, ShowEffectsEndExactlyOnTheWindowFullyOpaque) {
  for (int effect = 1; effect <= 9; ++effect) {
    std::vector<EffectFrame> frames = ShowEffectFrames(effect, kWindowRect);
    ASSERT_EQ(frames.size(), 10u) << effect;
    EXPECT_TRUE(SameRect(FrameRect(frames.back()), kWindowRect)) << effect;
    EXPECT_EQ(frames.back().alpha, 255) << effect;
    for (int k = 1; k < 10; ++k) EXPECT_EQ(frames[k - 1].alpha, 25 * k) << effect;
  }
}

TEST(EffectFrames, ShowEffectEightUnfoldsFromTheHorizontalCentreLine) {
  std::vector<EffectFrame> frames = ShowEffectFrames(8, kWindowRect);
  // Starts as a zero-height strip at y = 100 + 143.5 -> 243; each frame y = y - 14.35
  // (truncated) and height = height + 28.7 (truncated).
  EXPECT_EQ(frames[0].x, 100);
  EXPECT_EQ(frames[0].width, 353);
  EXPECT_EQ(frames[0].y, 228);
  EXPECT_EQ(frames[0].height, 28);
  EXPECT_EQ(frames[8].y, 243 - 9 * 15);
  EXPECT_EQ(frames[8].height, 9 * 28);
}

TEST(EffectFrames, ShowEffectThreeSettlesFromOnePixelShort) {
  std::vector<EffectFrame> frames = ShowEffectFrames(3, kWindowRect);
  EXPECT_EQ(frames[5].width, 352);
  EXPECT_EQ(frames[5].height, 286);
  for (int k = 7; k <= 9; ++k) {
    EXPECT_EQ(frames[k - 1].width, frames[k - 2].width - 6) << k;
    EXPECT_EQ(frames[k - 1].x, frames[k - 2].x + 3) << k;
  }
  EXPECT_TRUE(SameRect(FrameRect(frames[9]), kWindowRect));
}

TEST(EffectFrames, CloseEffectEndStates) {
  struct Case {
    int effect;
    RECT last;
    int alpha;
  };
  // dx = 35, dy = 28. The pulse (d = 7, e = 5) gets its starting size back, but x + 3.5
  // truncates to x + 3 on the way in and x - 3.5 to x - 4 on the way out.
  const Case cases[] = {
      {1, {100 + 170, 100 + 140, 100 + 170 + 3, 100 + 140 + 7}, 5},
      {2, {95, 95, 95 + 353, 95 + 287}, 5},
      {3, {100, 100, 453, 387}, 0},
      {4, {100, 100 + 140, 453, 100 + 140 + 7}, 5},
      {5, {100, 100, 453, 100 + 7}, 5},
      {6, {100, 100 + 280, 453, 387}, 5},
      {7, {100, 100, 100 + 3, 387}, 5},
      {8, {100 + 350, 100, 453, 387}, 5},
      {9, {100 + 170, 100, 100 + 170 + 3, 387}, 5},
      {11, {100, 100 + 140, 453, 100 + 140 + 7}, 255},
  };
  for (const Case& c : cases) {
    std::vector<EffectFrame> frames = CloseEffectFrames(c.effect, kWindowRect);
    ASSERT_EQ(frames.size(), 10u) << c.effect;
    EXPECT_TRUE(SameRect(FrameRect(frames.back()), c.last)) << c.effect;
    EXPECT_EQ(frames.back().alpha, c.alpha) << c.effect;
  }
}

TEST(EffectFrames, Sleeps) {
  auto total = [](int (*sleep)(int, int), int effect, int frames) {
    int sum = 0;
    for (int k = 1; k <= frames; ++k) sum += sleep(effect, k);
    return sum;
  };
  EXPECT_EQ(total(ShowEffectSleep, 8, 10), 110);
  EXPECT_EQ(total(ShowEffectSleep, 3, 10), 275);
  EXPECT_EQ(total(CloseEffectSleep, 2, 10), 190);
  EXPECT_EQ(total(CloseEffectSleep, 3, 10), 316);
}

TEST(EffectFrames, NumbersOutsideTheRangesHaveNoFrames) {
  for (int effect : {0, 10, 11, -1}) EXPECT_TRUE(ShowEffectFrames(effect, kWindowRect).empty()) << effect;
  for (int effect : {0, 10, 12}) EXPECT_TRUE(CloseEffectFrames(effect, kWindowRect).empty()) << effect;
}

// --- played on a window ----------------------------------------------------------------

TEST_F(EffectTest, EveryShowEffectLeavesTheWindowInPlaceOpaqueWithoutLeakingBuffers) {
  ShowSkinned();
  const int baseline = Buffer::LiveCount();
  for (int effect = 1; effect <= 10; ++effect) {
    Trace();
    ASSERT_TRUE(PlayShowEffect(window_, effect)) << effect;
    ASSERT_EQ(trace_.size(), effect == 10 ? 20u : 10u) << effect;
    if (effect != 10) {
      std::vector<EffectFrame> expected = ShowEffectFrames(effect, kWindowRect);
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(SameRect(trace_[k].window, FrameRect(expected[k]))) << effect << " frame " << k + 1;
    }
    EXPECT_EQ(trace_.back().frame.alpha, 255) << effect;
    EXPECT_TRUE(SameRect(WindowRectOf(window_), kWindowRect)) << effect;
    EXPECT_EQ(Buffer::LiveCount(), baseline) << effect;
  }
}

TEST_F(EffectTest, EveryCloseEffectEndsOnItsLastFrameWithoutLeakingBuffers) {
  ShowSkinned();
  const int baseline = Buffer::LiveCount();
  for (int effect = 1; effect <= 11; ++effect) {
    Trace();
    ASSERT_TRUE(PlayCloseEffect(window_, effect)) << effect;
    ASSERT_EQ(trace_.size(), effect == 10 ? 20u : 10u) << effect;
    if (effect != 10) {
      std::vector<EffectFrame> expected = CloseEffectFrames(effect, kWindowRect);
      EXPECT_EQ(trace_.back().frame.alpha, expected.back().alpha) << effect;
      EXPECT_TRUE(SameRect(WindowRectOf(window_), FrameRect(expected.back()))) << effect;
    }
    EXPECT_EQ(Buffer::LiveCount(), baseline) << effect;
    SetWindowPos(window_, nullptr, kWindowRect.left, kWindowRect.top, 353, 287, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

COLORREF ScreenPixelAt(POINT point) {
  HDC screen = GetDC(nullptr);
  COLORREF pixel = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return pixel;
}

// The window's colour over what lies below it, at a frame's alpha, channel by channel.
COLORREF Over(COLORREF colour, COLORREF below, int alpha) {
  auto channel = [&](int shift) {
    int over = (colour >> shift) & 0xFF, under = (below >> shift) & 0xFF;
    return static_cast<COLORREF>((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

bool Near(COLORREF a, COLORREF b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// Each frame puts the window's image on the screen at the frame's alpha: a fade (2) shows
// the composed window itself; a zoom (1), a zoom that settles (3) and an unfolding from the
// centre line (8) show its stretched copy, drawn into a scratch buffer that is never cleared.
TEST_F(EffectTest, EveryFrameShowsTheWindowAtTheFramesAlpha) {
  ShowSkinned();
  const POINT centre = {(kWindowRect.left + kWindowRect.right) / 2, (kWindowRect.top + kWindowRect.bottom) / 2};
  const COLORREF colour = 0x3377FF;  // options.background_colour, a COLORREF
  ShowWindow(window_, SW_HIDE);
  PumpMessages();
  const COLORREF below = ScreenPixelAt(centre);
  ShowWindow(window_, SW_SHOWNA);
  PumpMessages();
  for (int effect : {2, 1, 3, 8}) {
    std::vector<std::pair<int, COLORREF>> seen;  // alpha, pixel
    SetEffectFrameObserver([&](HWND, const EffectFrame& frame) {
      seen.emplace_back(frame.alpha, ScreenPixelAt(centre));
      return true;
    });
    ASSERT_TRUE(PlayShowEffect(window_, effect)) << effect;
    ASSERT_EQ(seen.size(), 10u) << effect;
    for (size_t k = 0; k < seen.size(); ++k) {
      EXPECT_TRUE(Near(seen[k].second, Over(colour, below, seen[k].first)))
          << "effect " << effect << " frame " << k + 1 << ": " << std::hex << seen[k].second;
    }
  }
}

TEST_F(EffectTest, APlainWindowIsPlainAgainAfterItsShowEffect) {
  ShowSkinned(false);
  const int baseline = Buffer::LiveCount();
  Trace();
  ASSERT_TRUE(PlayShowEffect(window_, 8));
  EXPECT_EQ(trace_.size(), 10u);
  EXPECT_FALSE(GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(SameRect(WindowRectOf(window_), kWindowRect));
  EXPECT_EQ(Buffer::LiveCount(), baseline);
}

TEST_F(EffectTest, AFailedFrameStillEndsWhereTheEffectEnds) {
  ShowSkinned();
  const int baseline = Buffer::LiveCount();
  Trace(3);
  ASSERT_TRUE(PlayShowEffect(window_, 1));
  EXPECT_EQ(trace_.size(), 3u);  // no frame after the failed one
  EXPECT_TRUE(SameRect(WindowRectOf(window_), kWindowRect));
  Trace(3);
  ASSERT_TRUE(PlayCloseEffect(window_, 1));
  EXPECT_EQ(trace_.size(), 3u);
  EXPECT_TRUE(SameRect(WindowRectOf(window_), FrameRect(CloseEffectFrames(1, kWindowRect).back())));
  EXPECT_EQ(Buffer::LiveCount(), baseline);
}

TEST_F(EffectTest, AnEffectStartedDuringAnotherOnTheSameWindowIsRefused) {
  ShowSkinned();
  const int baseline = Buffer::LiveCount();
  std::vector<bool> nested;
  int frames = 0;
  SetEffectFrameObserver([&](HWND window, const EffectFrame&) {
    if (++frames == 3) {
      nested.push_back(PlayShowEffect(window, 2));
      nested.push_back(PlayCloseEffect(window, 1));
      skin_.ShowAnimated(8);
    }
    return true;
  });
  ASSERT_TRUE(PlayShowEffect(window_, 3));
  EXPECT_EQ(nested, (std::vector<bool>{false, false}));
  EXPECT_EQ(frames, 10);  // the running effect went on undisturbed
  EXPECT_TRUE(SameRect(WindowRectOf(window_), kWindowRect));
  EXPECT_FALSE(IsPlayingEffect(window_));
  EXPECT_EQ(Buffer::LiveCount(), baseline);
}

TEST_F(EffectTest, ThePreviewOfACloseEffectPutsTheWindowBack) {
  ShowSkinned();
  Trace();
  skin_.PreviewCloseEffect(1);
  EXPECT_EQ(trace_.size(), 10u);
  EXPECT_TRUE(SameRect(WindowRectOf(window_), kWindowRect));
  EXPECT_TRUE(IsWindowVisible(window_));
}

TEST(WindowEffects, TheFirstShowPlaysTheShowEffectOnceAndWmCloseTheCloseEffect) {
  HWND window = CreateTestWindow(353, 287);
  SkinWindow skin;
  SkinOptions options;
  options.background_colour = 0xFF8800;
  options.show_effect = 8;
  options.close_effect = 2;
  ASSERT_EQ(skin.CreateOn(window, options), window);
  std::vector<EffectFrame> frames;
  SetEffectFrameObserver([&](HWND, const EffectFrame& frame) {
    frames.push_back(frame);
    return true;
  });
  ShowWindow(window, SW_SHOWNA);
  PumpMessages();
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames[0].height, 28);  // effect 8's first strip
  EXPECT_EQ(ReadProperty(window, window_property::kShowEffectPlayed), 1);
  EXPECT_EQ(ReadProperty(window, window_property::kShown), 1);
  InvalidateRect(window, nullptr, FALSE);
  skin.RebuildAndPresent();
  PumpMessages();
  EXPECT_EQ(frames.size(), 10u);  // never replayed
  frames.clear();
  SendMessageA(window, WM_CLOSE, 0, 0);
  SetEffectFrameObserver({});
  EXPECT_FALSE(IsWindow(window));
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames.back().alpha, 5);
  PumpMessages();
}

// A window whose own procedure refuses WM_CLOSE stays open, back in its own shape.
LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST(WindowEffects, AWindowKeptOpenAfterItsCloseEffectIsPutBack) {
  HWND window = CreateTestWindow(353, 287);
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingProc));
  SkinWindow skin;
  SkinOptions options;
  options.background_colour = 0xFF8800;
  options.close_effect = 1;
  ASSERT_EQ(skin.CreateOn(window, options), window);
  ShowWindow(window, SW_SHOWNA);
  PumpMessages();
  SendMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_TRUE(SameRect(WindowRectOf(window), kWindowRect));
  DestroyWindow(window);
  PumpMessages();
}

}  // namespace
