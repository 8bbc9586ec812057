/*
 * Keeps one record per skinned window and one entry per drawn element in deques, which both hand
 * out 1-based numbers. A window's number is stored as a window property, so code holding only the
 * handle finds its record through Of. Take and RegisterElement reuse the lowest free slot before
 * appending. Free marks a record free but keeps it, so the numbers of other records never shift.
 */
#include "ui/window/window_registry.h"

LONG_PTR ReadProperty(HWND window, const char* name) {
  return window ? reinterpret_cast<LONG_PTR>(GetPropA(window, name)) : 0;
}

void WriteProperty(HWND window, const char* name, LONG_PTR value) {
  if (window) SetPropA(window, name, reinterpret_cast<HANDLE>(value));
}

void RemoveProperty(HWND window, const char* name) {
  if (window) RemovePropA(window, name);
}

ElementRecord* WindowRecord::Element(int number) {
  if (number < 1 || number > ElementCount()) return nullptr;
  return &elements[number - 1];
}

ElementRecord* WindowRecord::LiveElement(int number) {
  ElementRecord* entry = Element(number);
  return entry && !entry->free ? entry : nullptr;
}

WindowRegistry& WindowRegistry::Instance() {
  // Never destroyed: the exit routine releases windows through it, possibly from exit().
  static auto* registry = new WindowRegistry;
  return *registry;
}

int WindowRegistry::Take(HWND window, SkinWindow* object) {
  int number = 0;
  // The loop stops at the first free record. For example, after record 2 of 3 is freed, the next
  // Take returns 2.
  for (int i = 0; i < Count() && number == 0; ++i)
    if (records_[i].free) number = i + 1;
  if (number == 0) {
    records_.emplace_back();
    number = Count();
  }
  WindowRecord& record = records_[number - 1];
  // Reset to defaults so a reused slot carries nothing over from the window that held it before.
  record = WindowRecord{};
  record.window = window;
  record.object = object;
  WriteProperty(window, window_property::kRecordNumber, number);
  WriteProperty(window, window_property::kIsSkinned, 1);
  return number;
}

void WindowRegistry::Free(int number) {
  WindowRecord* record = At(number);
  if (!record) return;
  record->window = nullptr;
  record->captured = 0;
  record->modal = false;
  record->free = true;
  record->object = nullptr;
  record->elements.clear();
  record->children.clear();
  record->attached.clear();
}

WindowRecord* WindowRegistry::At(int number) {
  if (number < 1 || number > Count()) return nullptr;
  return &records_[number - 1];
}

WindowRecord* WindowRegistry::Of(HWND window) {
  if (!window) return nullptr;
  // A window that was never taken reads 0, and At(0) is null. The handle comparison rejects a
  // stale number left on a window whose record was later reused.
  WindowRecord* record = At(static_cast<int>(ReadProperty(window, window_property::kRecordNumber)));
  return record && !record->free && record->window == window ? record : nullptr;
}

int WindowRegistry::RegisterElement(HWND host, ElementRecord entry) {
  WindowRecord* record = Of(host);
  if (!record) return 0;
  int number = 0;
  for (int i = 0; i < record->ElementCount() && number == 0; ++i)
    if (record->elements[i].free) number = i + 1;
  if (number == 0) {
    record->elements.emplace_back();
    number = record->ElementCount();
  }
  // Set here whatever the caller passed, so the stored entry always matches its slot.
  entry.free = false;
  entry.number = number;
  record->elements[number - 1] = std::move(entry);
  return number;
}

int WindowRegistry::LiveModalCount() const {
  int count = 0;
  for (const WindowRecord& record : records_)
    if (!record.free && record.window && record.modal) ++count;
  return count > 0 ? count : -1;
}
