// The element table's bookkeeping: numbering, reuse and release of entries.
#include "ui/core/element_table.h"

void TrackedElements::Forget(int number) {
  // 0 and below name no element, so nothing is cleared; tab_backwards and focus_cue_shown are
  // never touched here.
  if (number <= 0) return;
  for (int* tracked : {&hot, &previous_hot, &focused, &captured, &left_pressed, &right_pressed,
                       &default_element, &cancel_element, &space_element})
    if (*tracked == number) *tracked = 0;
}

int ElementTable::Register(ElementRecord entry) {
  int number = 0;
  // The lowest released slot is reused first: with 1 to 3 handed out and 2 released, the next
  // entry gets 2.
  for (int i = 0; i < Count() && number == 0; ++i)
    if (entries_[i].number == 0) number = i + 1;
  if (number == 0) {
    entries_.emplace_back();
    number = Count();
  }
  // The table sets the number, overwriting whatever the caller put in the entry.
  entry.number = number;
  entries_[number - 1] = std::move(entry);
  return number;
}

ElementRecord* ElementTable::Find(int number) {
  if (number < 1 || number > Count()) return nullptr;
  ElementRecord& entry = entries_[number - 1];
  return entry.number != 0 ? &entry : nullptr;
}

const ElementRecord* ElementTable::Find(int number) const {
  // The non-const Find changes nothing, so the const overload reuses it.
  return const_cast<ElementTable*>(this)->Find(number);
}

bool ElementTable::Release(int number) {
  ElementRecord* entry = Find(number);
  if (!entry) return false;
  *entry = ElementRecord{};  // number 0: free; the buffer and the routines go with it
  // A freed number can be handed out again by Register, so no tracked number may keep pointing at
  // it.
  tracked.Forget(number);
  return true;
}

void ElementTable::Clear() {
  // Numbering starts again at 1, and both flags in tracked are reset as well.
  entries_.clear();
  tracked = TrackedElements{};
}

void ElementTable::ForgetReleased() {
  // Unlike Forget, each tracked number is checked on its own for a live entry.
  for (int* number : {&tracked.hot, &tracked.previous_hot, &tracked.focused, &tracked.captured,
                      &tracked.left_pressed, &tracked.right_pressed,
                      &tracked.default_element, &tracked.cancel_element, &tracked.space_element})
    if (*number != 0 && !Find(*number)) *number = 0;
}
