#pragma once
// The registry of skinned windows: one record per window, found from the window handle
// through its "Fc_lbID" property, each holding the window's element table.
//
// Records live in a deque and are reused, never removed: a routine may create windows (a
// modal box) while a caller further up holds a record. Numbers are 1-based where callers
// see them; every number that comes from outside is checked and a bad one finds nothing.
// This layer never includes the window or control layers: it names the window object
// only by a forward declaration.
#include <windows.h>

#include <deque>
#include <vector>

#include "ui/core/caption_strip.h"
#include "ui/core/element_table.h"
#include "ui/core/window_properties.h"

class SkinWindow;

struct AttachedWindow {
  HWND window = nullptr;
  bool free = false;
  int x = 0;
  int y = 0;
};

struct WindowRecord {
  HWND window = nullptr;
  bool modal = false;
  SkinWindow* object = nullptr;
  bool free = false;
  // The window's "Fc_lbID" holds this record's number (set by Take, cleared by Unpublish).
  bool published = false;
  std::vector<AttachedWindow> attached;
  ElementTable elements;
  std::vector<HWND> children;  // embedded skinned windows
  // The window's caption button strip (an element of this window), kept with the record.
  std::unique_ptr<UiElement> caption;
  // Device pixels per 96-DPI unit on the window's monitor (1.0 at 96 DPI). Controls think
  // in 96-DPI units; the window converts at its edges with this one number.
  float scale = 1.0f;
};

class WindowRegistry {
 public:
  static WindowRegistry& Instance();

  // Takes the first free record (else appends one) for `window`, and publishes its
  // number in "Fc_lbID" and "CK_Fcck". Returns the 1-based number.
  int Take(HWND window, SkinWindow* object);
  // Removes `window`'s "Fc_lbID": from now on no record is the window's.
  void Unpublish(HWND window);
  // Clears the handle and the element table and marks the record free; it stays in the
  // registry.
  void Free(int number);

  int Count() const { return static_cast<int>(records_.size()); }
  // The record with this number, nullptr when the number is outside the registry.
  WindowRecord* At(int number);
  // The live record of a window: the one bound to it whose number its "Fc_lbID" holds.
  WindowRecord* Of(HWND window);

  // Open modal windows, -1 when there is none.
  int LiveModalCount() const;

 private:
  std::deque<WindowRecord> records_;
};

// The scale of a skinned window (see WindowRecord::scale); 1.0 for any other window.
float ScaleOf(HWND host);
// The element table of a skinned window; nullptr for any other window.
ElementTable* ElementsOf(HWND host);
// The live entry of element `number` of `host`; nullptr when there is none.
ElementRecord* FindElement(HWND host, int number);
// Adds an element entry to a window's table (a released entry is reused first) and
// returns its 1-based number, 0 when the window is not skinned.
int RegisterElement(HWND host, ElementRecord entry);
// Frees element `number` of `host`: the entry and its buffer go, the window's hot,
// previous hot, focus and capture numbers that point to it are cleared, and the routine
// timers it started stop. Sends nothing. False when there was no such element.
bool ReleaseElement(HWND host, int number);
