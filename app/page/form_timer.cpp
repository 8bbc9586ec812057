#include "app/page/form_timer.h"

#include "ui/core/routine.h"

void FormTimer::Attach(HWND window, Tick on_tick) {
  UINT period = period_;
  SetPeriod(0);
  window_ = window;
  on_tick_ = std::move(on_tick);
  SetPeriod(period);
}

void FormTimer::SetPeriod(UINT milliseconds) {
  if (period_ != 0 && window_) StopRoutineTimer(window_, kTimerId);
  period_ = milliseconds;
  if (period_ == 0 || !window_ || !on_tick_) return;
  // The tick may end the process or stop this timer: nothing may run after it.
  StartRoutineTimer(window_, kTimerId, period_, [tick = on_tick_](RoutineArgs) {
    tick();
    return RoutineWord{0};
  });
}
