#include "app/system/lifecycle.h"

#include <cstdlib>

namespace {

// Never destroyed: the run time calls it while static objects are being torn down.
std::function<void()>& ExitRoutine() {
  static auto* routine = new std::function<void()>;
  return *routine;
}

void CallExitRoutine() {
  std::function<void()> routine;
  routine.swap(ExitRoutine());  // a second call, or a call from inside, finds nothing
  if (routine) routine();
}

}  // namespace

void SetExitRoutine(std::function<void()> routine) {
  ExitRoutine() = std::move(routine);
  std::atexit(&CallExitRoutine);
}

void RunExitRoutine() { CallExitRoutine(); }

void EndProcess(int exit_code) { std::exit(exit_code); }
