#include "ui/controls/check_box.h"

int MarkAnimation::Start(bool checked) {
  direction_ = last_direction_ = checked ? Direction::kChecking : Direction::kUnchecking;
  frame_ = checked ? 4 : 1;
  return frame_;
}

bool MarkAnimation::Step() {
  if (direction_ == Direction::kChecking) {
    switch (frame_) {
      case 4: frame_ = 3; return true;
      case 3: frame_ = 1; return true;
      default: frame_ = 3; break;  // after the large mark: the mark, and the end
    }
  } else if (direction_ == Direction::kUnchecking) {
    switch (frame_) {
      case 1: frame_ = 3; return true;
      case 3: frame_ = 4; return true;
      default: frame_ = 0; break;
    }
  }
  direction_ = Direction::kNone;
  return false;
}

int MarkAnimation::FrameScale() const {
  if (frame_ != 4) return 100;
  return last_direction_ == Direction::kUnchecking ? 50 : 60;
}
