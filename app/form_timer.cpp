#include "app/form_timer.h"

#include <algorithm>
#include <vector>

namespace {

// Live timers, found again by id when a tick arrives.
std::vector<FormTimer*>& LiveTimers() {
  static std::vector<FormTimer*> timers;
  return timers;
}

UINT_PTR NextTimerId() {
  static UINT_PTR next = 0x5100;
  return next++;
}

}  // namespace

FormTimer::FormTimer() : id_(NextTimerId()) { LiveTimers().push_back(this); }

FormTimer::~FormTimer() {
  SetPeriod(0);
  auto& timers = LiveTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void FormTimer::Attach(HWND window, Routine on_tick) {
  UINT period = period_;
  SetPeriod(0);
  window_ = window;
  on_tick_ = std::move(on_tick);
  SetPeriod(period);
}

void FormTimer::SetPeriod(UINT milliseconds) {
  if (period_ != 0 && window_) KillTimer(window_, id_);
  period_ = milliseconds;
  if (period_ != 0 && window_) SetTimer(window_, id_, period_, &FormTimer::TimerProc);
}

void CALLBACK FormTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  for (FormTimer* timer : LiveTimers()) {
    if (timer->id_ == id) {
      // The routine may end the process or stop this timer: nothing runs after it.
      if (timer->period_ != 0 && timer->on_tick_) timer->on_tick_();
      return;
    }
  }
}
