// The registry's records and the window properties that publish them.
#include "ui/core/window_registry.h"

LONG_PTR ReadProperty(HWND window, const char* name) {
  return window ? reinterpret_cast<LONG_PTR>(GetPropA(window, name)) : 0;
}

void WriteProperty(HWND window, const char* name, LONG_PTR value) {
  if (window) SetPropA(window, name, reinterpret_cast<HANDLE>(value));
}

void RemoveProperty(HWND window, const char* name) {
  if (window) RemovePropA(window, name);
}

WindowRegistry& WindowRegistry::Instance() {
  // Never destroyed: the exit routine releases windows through it, possibly from exit().
  static auto* registry = new WindowRegistry;
  return *registry;
}

int WindowRegistry::Take(HWND window, SkinWindow* object) {
  int number = 0;
  for (int i = 0; i < Count() && number == 0; ++i)
    if (records_[i].free) number = i + 1;
  if (number == 0) {
    records_.emplace_back();
    number = Count();
  }
  for (WindowRecord& other : records_)
    if (other.window == window) other.published = false;  // the property names the new record
  WindowRecord& record = records_[number - 1];
  // Emptied whole, the old window's caption strip included: its element number would point
  // into the new window's table. The strip lives until now, not only until its window was
  // released, because its click routine may release that window and still be returning.
  record = WindowRecord{};
  record.window = window;
  record.object = object;
  record.published = true;
  WriteProperty(window, window_property::kRecordNumber, number);
  WriteProperty(window, window_property::kIsSkinned, 1);
  return number;
}

void WindowRegistry::Free(int number) {
  WindowRecord* record = At(number);
  if (!record) return;
  record->window = nullptr;
  record->modal = false;
  record->free = true;
  record->published = false;
  record->object = nullptr;
  record->elements.Clear();
  record->children.clear();
  record->attached.clear();
  record->scale = 1.0f;
}

WindowRecord* WindowRegistry::At(int number) {
  if (number < 1 || number > Count()) return nullptr;
  return &records_[number - 1];
}

void WindowRegistry::Unpublish(HWND window) {
  if (!window) return;
  RemoveProperty(window, window_property::kRecordNumber);
  for (WindowRecord& record : records_)
    if (record.window == window) record.published = false;
}

WindowRecord* WindowRegistry::Of(HWND window) {
  // The records know which number each window's property holds: every message and element
  // lookup would otherwise ask the window manager for it (one server round trip each).
  if (!window) return nullptr;
  for (WindowRecord& record : records_)
    if (!record.free && record.published && record.window == window) return &record;
  return nullptr;
}

int WindowRegistry::LiveModalCount() const {
  int count = 0;
  for (const WindowRecord& record : records_)
    if (!record.free && record.window && record.modal) ++count;
  return count > 0 ? count : -1;
}

float ScaleOf(HWND host) {
  WindowRecord* record = WindowRegistry::Instance().Of(host);
  return record ? record->scale : 1.0f;
}

ElementTable* ElementsOf(HWND host) {
  WindowRecord* record = WindowRegistry::Instance().Of(host);
  return record ? &record->elements : nullptr;
}

ElementRecord* FindElement(HWND host, int number) {
  ElementTable* table = ElementsOf(host);
  return table ? table->Find(number) : nullptr;
}

int RegisterElement(HWND host, ElementRecord entry) {
  ElementTable* table = ElementsOf(host);
  return table ? table->Register(std::move(entry)) : 0;
}

bool ReleaseElement(HWND host, int number) {
  ElementTable* table = ElementsOf(host);
  if (!table || !table->Release(number)) return false;
  StopElementTimers(host, number);
  return true;
}
