#pragma once
// The application window's timer: a period (0 = stopped) and a tick routine.
//
// Ticks arrive through a TIMERPROC, so DispatchMessage calls the routine directly and the
// window procedure never sees them: the tick keeps running whatever procedure the window
// has at the moment.
#include <windows.h>

#include <functional>

class FormTimer {
 public:
  using Routine = std::function<void()>;

  FormTimer();
  ~FormTimer();
  FormTimer(const FormTimer&) = delete;
  FormTimer& operator=(const FormTimer&) = delete;

  // Binds the timer to its window and routine; the period stays as it is.
  void Attach(HWND window, Routine on_tick);

  // Starts, restarts or (with 0) stops the timer.
  void SetPeriod(UINT milliseconds);
  UINT Period() const { return period_; }

 private:
  static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

  HWND window_ = nullptr;
  UINT_PTR id_;
  UINT period_ = 0;
  Routine on_tick_;
};
