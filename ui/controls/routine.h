#pragma once
// Routines: event, timer and per-object routines, all called the same way.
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

// System timers whose ticks run a routine with (window, WM_TIMER, timer id, time).
// Starting a timer that runs already replaces its routine and period.
bool StartRoutineTimer(HWND window, UINT_PTR id, UINT milliseconds, Routine routine);
void StopRoutineTimer(HWND window, UINT_PTR id);
// Stops every routine timer of a window (its release and the exit routine).
void StopRoutineTimers(HWND window);
// Stops every routine timer (the exit routine, before objects go).
void StopAllRoutineTimers();
// Number of routine timers running for a window.
int RoutineTimerCount(HWND window);
