#pragma once
// The drawn check box: plain (animated through the check-mark atlas), static plain,
// picture and switch looks.

// The frames of the plain look's mark animation, one every 50 ms:
//   checking   shows small mark (60 %), mark, large mark, mark, and ends on the mark;
//   unchecking shows large mark, mark, small mark (50 %), nothing.
// Frames are atlas pieces: 0 none, 1 large mark, 3 mark, 4 small mark.
class MarkAnimation {
 public:
  enum class Direction { kNone, kChecking, kUnchecking };

  // Starts the sequence for the new state (over any running one); returns the first frame.
  int Start(bool checked);
  // Advances one frame; returns false when the sequence has ended (the timer must stop).
  bool Step();
  void Stop() { direction_ = Direction::kNone; }

  bool Running() const { return direction_ != Direction::kNone; }
  Direction GetDirection() const { return direction_; }
  int Frame() const { return frame_; }
  // Percentage of its own size at which the current frame's piece is drawn.
  int FrameScale() const;

 private:
  Direction direction_ = Direction::kNone;
  Direction last_direction_ = Direction::kNone;
  int frame_ = 0;
};
