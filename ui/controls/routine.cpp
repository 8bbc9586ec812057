/*
 * Runs Routine callbacks from Windows timers, kept in a registry keyed by window and timer id.
 * StartRoutineTimer stores the routine behind a shared pointer and arms SetTimer with
 * RoutineTimerProc. On each tick the callback looks the pair up and calls the routine with window,
 * message, id and time. The stop functions kill the Windows timer and drop the entry, for one id,
 * one window or all.
 */
#include "ui/controls/routine.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct RoutineTimer {
  HWND window;
  UINT_PTR id;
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
  // Erasing the entry invalidates found, so this copy is what keeps the routine alive through the
  // call.
  std::shared_ptr<Routine> routine = found->routine;  // the routine may stop its own timer
  RoutineCall(*routine, {ToWord(window), static_cast<RoutineWord>(message), static_cast<RoutineWord>(id),
                         static_cast<RoutineWord>(time)});
}

}  // namespace

RoutineWord RoutineCall(const Routine& routine, const RoutineWord* args, std::size_t count) {
  if (!routine) return 0;
  // A null args pointer counts as no arguments whatever count says; an empty routine returns 0.
  return routine(RoutineArgs(args, args ? count : 0));
}

RoutineWord RoutineCall(const Routine& routine, std::initializer_list<RoutineWord> args) {
  return RoutineCall(routine, args.begin(), args.size());
}

bool StartRoutineTimer(HWND window, UINT_PTR id, UINT milliseconds, Routine routine) {
  if (!window || !routine) return false;
  auto found = FindTimer(window, id);
  auto shared = std::make_shared<Routine>(std::move(routine));
  // Reusing an id replaces its routine, and SetTimer resets its interval, instead of adding a
  // second entry.
  if (found != Timers().end()) {
    found->routine = shared;
  } else {
    Timers().push_back(RoutineTimer{window, id, shared});
  }
  if (SetTimer(window, id, milliseconds, RoutineTimerProc)) return true;
  // If SetTimer fails the entry is removed, including one that was running before this call.
  StopRoutineTimer(window, id);
  return false;
}

void StopRoutineTimer(HWND window, UINT_PTR id) {
  auto found = FindTimer(window, id);
  if (found == Timers().end()) return;
  KillTimer(window, id);
  Timers().erase(found);
}

void StopRoutineTimers(HWND window) {
  auto& timers = Timers();
  // All of the window's timers are killed first, then their entries are erased in one pass.
  for (const RoutineTimer& timer : timers)
    if (timer.window == window) KillTimer(window, timer.id);
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const RoutineTimer& t) { return t.window == window; }),
               timers.end());
}

void StopAllRoutineTimers() {
  for (const RoutineTimer& timer : Timers()) KillTimer(timer.window, timer.id);
  Timers().clear();
}

int RoutineTimerCount(HWND window) {
  return static_cast<int>(std::count_if(Timers().begin(), Timers().end(),
                                        [&](const RoutineTimer& timer) { return timer.window == window; }));
}
