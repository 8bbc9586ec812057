#pragma once
// Show and close effects: a skinned window grows, unrolls, unfolds, flips or fades in when
// it is first presented, and shrinks, rolls up, folds, flips or fades out when it closes.
//
// An effect runs synchronously on the UI thread: each frame draws the window's composed
// image scaled or warped into a changing rectangle and presents it with
// UpdateLayeredWindow, which moves and sizes the window with it. The frame geometry is a
// pure function of the window rectangle (ShowEffectFrames, CloseEffectFrames), so it can be
// checked without a screen. Works on window handles only: it never reaches into the
// window object or the controls.
#include <windows.h>

#include <functional>
#include <vector>

// One presented frame: the window's rectangle (screen coordinates) and its constant alpha.
struct EffectFrame {
  int x = 0, y = 0, width = 0, height = 0;
  int alpha = 255;
};

constexpr int kFirstShowEffect = 1, kLastShowEffect = 10;
constexpr int kFirstCloseEffect = 1, kLastCloseEffect = 11;
constexpr int kFlipEffect = 10;
constexpr int kGlowLineEffect = 11;
constexpr int kEffectFrames = 10;
constexpr int kFlipFrames = 20;

inline bool IsShowEffect(int effect) { return effect >= kFirstShowEffect && effect <= kLastShowEffect; }
inline bool IsCloseEffect(int effect) { return effect >= kFirstCloseEffect && effect <= kLastCloseEffect; }

// The ten frames of show effects 1 to 9 and close effects 1 to 9 and 11 for a window at
// `window` (screen rectangle); empty for any other number (the flip has no rectangles of
// its own: every flip frame covers the window).
std::vector<EffectFrame> ShowEffectFrames(int effect, const RECT& window);
std::vector<EffectFrame> CloseEffectFrames(int effect, const RECT& window);
// The pause after frame `k` (1-based), in milliseconds.
int ShowEffectSleep(int effect, int k);
int CloseEffectSleep(int effect, int k);

// Plays a show effect on a skinned window and leaves it showing its final image at its own
// rectangle, fully opaque; a window that was not layered is not layered afterwards. False
// when nothing was played: an effect number outside 1 ... 10, a window that is not skinned,
// or a window that already plays an effect (the running one goes on undisturbed).
bool PlayShowEffect(HWND window, int effect);
// Plays a close effect and leaves the window in the effect's end state (it is about to be
// destroyed). False when nothing was played, as above (numbers 1 ... 11).
bool PlayCloseEffect(HWND window, int effect);
// True while an effect plays on `window`: the moves and sizes its frames cause are not the
// window's own, and the window ignores them.
bool IsPlayingEffect(HWND window);

// Sees every frame an effect presents. A frame the observer refuses (returns false) counts
// as failed: the effect draws no more frames and goes straight to its end state. For
// tests and tools; an empty observer removes it.
using EffectFrameObserver = std::function<bool(HWND window, const EffectFrame& frame)>;
void SetEffectFrameObserver(EffectFrameObserver observer);
