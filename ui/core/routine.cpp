// Calling routines, and the table through which system timers reach their routines.
#include "ui/core/routine.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct RoutineTimer {
  HWND window;    // nullptr for a thread timer
  UINT_PTR id;    // the caller's id, or the system's for a thread timer
  HWND host;      // the window the timer belongs to (its own window for a window timer)
  int element;    // the owning element, 0 = the window itself
  std::shared_ptr<Routine> routine;  // shared: a tick keeps it alive while it runs
};

std::vector<RoutineTimer>& Timers() {
  // Never destroyed: the exit routine stops every timer, possibly from exit().
  static auto* timers = new std::vector<RoutineTimer>;
  return *timers;
}

std::vector<RoutineTimer>::iterator FindTimer(HWND window, UINT_PTR id) {
  auto& timers = Timers();
  return std::find_if(timers.begin(), timers.end(),
                      [&](const RoutineTimer& timer) { return timer.window == window && timer.id == id; });
}

void CALLBACK RoutineTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
  auto found = FindTimer(window, id);
  if (found == Timers().end()) {
    KillTimer(window, id);  // a tick that was already queued when the timer stopped
    return;
  }
  std::shared_ptr<Routine> routine = found->routine;  // the routine may stop its own timer
  RoutineCall(*routine, {ToWord(window), static_cast<RoutineWord>(message), static_cast<RoutineWord>(id),
                         static_cast<RoutineWord>(time)});
}

// Kills and forgets every timer `matches` picks.
template <class Matches>
void StopTimersWhere(Matches matches) {
  auto& timers = Timers();
  for (const RoutineTimer& timer : timers)
    if (matches(timer)) KillTimer(timer.window, timer.id);
  timers.erase(std::remove_if(timers.begin(), timers.end(), matches), timers.end());
}

}  // namespace

RoutineWord RoutineCall(const Routine& routine, const RoutineWord* args, std::size_t count) {
  if (!routine) return 0;
  return routine(RoutineArgs(args, args ? count : 0));
}

RoutineWord RoutineCall(const Routine& routine, std::initializer_list<RoutineWord> args) {
  return RoutineCall(routine, args.begin(), args.size());
}

bool IsToolkitTimerId(UINT_PTR id) {
  return id == kFadeTimerId || id == kPointerWatchTimerId || id == kCountdownTimerId;
}

bool StartRoutineTimer(HWND window, UINT_PTR id, UINT milliseconds, Routine routine) {
  if (!window || !routine || IsToolkitTimerId(id)) return false;
  auto found = FindTimer(window, id);
  auto shared = std::make_shared<Routine>(std::move(routine));
  if (found != Timers().end()) {
    found->routine = shared;
  } else {
    Timers().push_back(RoutineTimer{window, id, window, 0, shared});
  }
  if (SetTimer(window, id, milliseconds, RoutineTimerProc)) return true;
  StopRoutineTimer(window, id);
  return false;
}

void StopRoutineTimer(HWND window, UINT_PTR id) {
  if (!window) return;
  StopTimersWhere([&](const RoutineTimer& timer) { return timer.window == window && timer.id == id; });
}

UINT_PTR StartThreadTimer(UINT milliseconds, Routine routine, HWND host, int element) {
  if (!routine) return 0;
  UINT_PTR id = SetTimer(nullptr, 0, milliseconds, RoutineTimerProc);
  if (id == 0) return 0;
  auto found = FindTimer(nullptr, id);  // an id the system reuses after a kill elsewhere
  if (found != Timers().end()) Timers().erase(found);
  Timers().push_back(RoutineTimer{nullptr, id, host, element, std::make_shared<Routine>(std::move(routine))});
  return id;
}

void StopThreadTimer(UINT_PTR id) {
  if (id == 0) return;
  StopTimersWhere([&](const RoutineTimer& timer) { return timer.window == nullptr && timer.id == id; });
}

void StopElementTimers(HWND host, int element) {
  if (!host || element <= 0) return;
  StopTimersWhere([&](const RoutineTimer& timer) { return timer.host == host && timer.element == element; });
}

void StopRoutineTimers(HWND window) {
  if (!window) return;
  StopTimersWhere([&](const RoutineTimer& timer) { return timer.host == window; });
}

void StopAllRoutineTimers() {
  for (const RoutineTimer& timer : Timers()) KillTimer(timer.window, timer.id);
  Timers().clear();
}

int RoutineTimerCount(HWND window) {
  return static_cast<int>(std::count_if(Timers().begin(), Timers().end(),
                                        [&](const RoutineTimer& timer) { return timer.host == window; }));
}
