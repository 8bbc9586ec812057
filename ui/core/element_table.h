#pragma once
// One window's table of drawn elements: entries numbered from 1 in creation order, a
// released entry reused before a new one is appended, and the element numbers the window
// tracks for the pointer and the keyboard (hot, previous hot, focus, capture).
//
// The table only keeps books: it never calls an element. Entries live in a deque, so a
// routine that registers elements never moves an entry a caller further up still holds;
// a caller that ran a routine looks its entry up again by number.
#include <windows.h>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "draw/text.h"
#include "ui/core/buffer.h"
#include "ui/core/routine.h"

class UiElement;

// The per-element entry points the host reaches an element through.
struct ElementRoutines {
  Routine paint;            // (reason)
  Routine message;          // (window, message, wParam, lParam) -> result
  Routine timer;            // (window, message, id, time)
  Routine animation_timer;  // (window, message, id, time)
  Routine scroll;           // (position)
  Routine preview;          // (window, message, wParam, lParam) -> 1 swallows
};

struct ElementRecord {
  bool focusable = false;
  int kind = 0;
  int parent = 0;  // 0 = top level
  int number = 0;  // own 1-based number, set by the table
  Buffer buffer;   // the element's painting; empty = none
  bool hidden_by_itself = false;
  bool effective_visible = false;
  bool disabled = false;
  RECT rect = {};  // host client coordinates
  UiElement* element = nullptr;
  int inset_word = 0;   // creation word 1: inset of the clip for children
  int corner_word = 0;  // creation word 2: corner size of the clip for children
  std::vector<std::pair<int, Text>> texts;
  ElementRoutines routines;
  int tab_order = 0;  // Tab's order key; 0 = the element's own number (creation order)
  std::optional<Text> reader_name;  // what a screen reader calls it; absent: the element's own name
};

// Element numbers a window follows; 0 = none.
struct TrackedElements {
  int hot = 0;           // under the mouse now
  int previous_hot = 0;  // under the mouse at the last move (gets WM_MOUSELEAVE)
  int focused = 0;       // receives the keys
  int captured = 0;      // receives every mouse message while a button is held
  int left_pressed = 0;  // took the left press now held: it gets the release
  int right_pressed = 0; // took the right press now held: it gets the release
  int default_element = 0;  // Enter presses it when the focus is on no button
  int cancel_element = 0;   // Esc presses it; 0 = Esc closes the window
  int space_element = 0;    // the element that had the focus when Space went down
  bool tab_backwards = false;  // Shift was held when Tab went down
  bool focus_cue_shown = false;  // the keyboard was used in the window (UISF_HIDEFOCUS clear)

  // Clears every number that points to `number`.
  void Forget(int number);
};

class ElementTable {
 public:
  // Stores the entry under the first released number, else under a new one; returns it.
  int Register(ElementRecord entry);
  // The live entry with this number; nullptr for 0, a number outside the table or a
  // released entry.
  ElementRecord* Find(int number);
  const ElementRecord* Find(int number) const;
  // Frees the entry: its buffer and routines go, and the tracked numbers that point to it
  // are cleared. False when there was no live entry.
  bool Release(int number);
  // The highest number ever handed out: live numbers lie in 1 ... Count().
  int Count() const { return static_cast<int>(entries_.size()); }
  // Every live entry in table order (earlier entries are drawn underneath). `visit` must
  // not run element routines: those may change the table.
  template <class Visit>
  void ForEach(Visit visit) {
    for (ElementRecord& entry : entries_)
      if (entry.number != 0) visit(entry);
  }
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const ElementRecord& entry : entries_)
      if (entry.number != 0) visit(entry);
  }
  void Clear();
  // Clears the tracked numbers whose entries are no longer live.
  void ForgetReleased();

  TrackedElements tracked;

 private:
  std::deque<ElementRecord> entries_;  // a released entry has number 0
};
