#pragma once
// Runs an action once, from a thread timer, after a delay: the way a test acts inside a modal
// loop (a message box that is open until something presses its button).
#include <functional>
#include <utility>

#include "ui/core/routine.h"

class Later {
 public:
  explicit Later(std::function<void()> action, UINT delay = 150) : action_(std::move(action)) {
    id_ = StartThreadTimer(delay, [this](RoutineArgs) -> RoutineWord {
      StopThreadTimer(id_);
      if (action_) action_();
      return 0;
    });
  }
  ~Later() { StopThreadTimer(id_); }
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;

 private:
  std::function<void()> action_;
  UINT_PTR id_ = 0;
};
