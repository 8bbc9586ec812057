#pragma once
// The application window's timer: a period (0 = stopped) and a tick routine.
//
// It runs as a routine timer of the toolkit: ticks arrive through a TIMERPROC, so
// DispatchMessage calls the routine directly and the window procedure never sees them. The
// tick keeps running whatever procedure the window has at the moment.
#include <windows.h>

#include <functional>

class FormTimer {
 public:
  using Tick = std::function<void()>;

  FormTimer() = default;
  ~FormTimer() { SetPeriod(0); }
  FormTimer(const FormTimer&) = delete;
  FormTimer& operator=(const FormTimer&) = delete;

  // Binds the timer to its window and tick; the period stays as it is.
  void Attach(HWND window, Tick on_tick);

  // Starts, restarts or (with 0) stops the timer.
  void SetPeriod(UINT milliseconds);
  UINT Period() const { return period_; }

 private:
  static constexpr UINT_PTR kTimerId = 0x5100;

  HWND window_ = nullptr;
  UINT period_ = 0;
  Tick on_tick_;
};
