#pragma once
// Routines: event, timer and per-object routines, all called the same way, and the
// toolkit's table of timers that run routines.
//
// A routine takes an array of pointer-sized words and returns one. A word the caller did not pass
// reads as 0, so a caller and a routine can never disagree about how many arguments there
// are. Win32 callbacks (timer procedures) reach routines through exact-signature
// trampolines that look the routine up in a table.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

// Pointer-sized, so a word that carries a handle or a pointer keeps its full width.
using RoutineWord = std::intptr_t;

class RoutineArgs {
 public:
  RoutineArgs(const RoutineWord* words, std::size_t count) : words_(words), count_(count) {}
  // The argument at `index`, 0 when the caller passed fewer.
  RoutineWord operator[](std::size_t index) const { return index < count_ ? words_[index] : 0; }
  std::size_t size() const { return count_; }

 private:
  const RoutineWord* words_;
  std::size_t count_;
};

// An empty routine is "no routine".
using Routine = std::function<RoutineWord(RoutineArgs)>;

// Calls `routine` with `count` words from `args`; 0 when there is no routine.
RoutineWord RoutineCall(const Routine& routine, const RoutineWord* args, std::size_t count);
RoutineWord RoutineCall(const Routine& routine, std::initializer_list<RoutineWord> args);

// Handles and pointers travel as words.
template <class Handle>
RoutineWord ToWord(Handle handle) {
  return reinterpret_cast<RoutineWord>(handle);
}
inline HWND WordToWindow(RoutineWord word) { return reinterpret_cast<HWND>(word); }

// Timer ids the toolkit's own window timers use (the background cross-fade, the message
// box's countdown). Routine timers never take them, so neither can replace the other.
constexpr UINT_PTR kFadeTimerId = 768;
// Watches for the pointer coming back after it left a skinned window (see the router).
constexpr UINT_PTR kPointerWatchTimerId = 769;
constexpr UINT_PTR kCountdownTimerId = 1001;
bool IsToolkitTimerId(UINT_PTR id);

// System timers whose ticks run a routine with (window, WM_TIMER, timer id, time), through
// one exact-signature TIMERPROC that looks the routine up in the toolkit's table.
//
// Window timers: the caller picks the id. Starting one that runs already replaces its
// routine and period. False for a toolkit id, no window or no routine.
bool StartRoutineTimer(HWND window, UINT_PTR id, UINT milliseconds, Routine routine);
void StopRoutineTimer(HWND window, UINT_PTR id);
// Thread timers (SetTimer without a window): the system picks the id, which is returned
// (0 on failure); the routine gets window 0. `host` and `element` name the element that
// owns the timer, so that releasing the element or its window stops it.
UINT_PTR StartThreadTimer(UINT milliseconds, Routine routine, HWND host = nullptr, int element = 0);
void StopThreadTimer(UINT_PTR id);
// Stops every thread timer that element `element` of `host` started.
void StopElementTimers(HWND host, int element);
// Stops every routine timer of a window and of its elements (its release, the exit routine).
void StopRoutineTimers(HWND window);
// Stops every routine timer (the exit routine, before objects go).
void StopAllRoutineTimers();
// Number of routine timers running for a window and its elements.
int RoutineTimerCount(HWND window);
