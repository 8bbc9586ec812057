#pragma once
// A wrapper over one native tooltip window (class "ToolTips_class32" of the common
// controls) whose tools are rectangles of a host window's client area. Drawn controls are
// not windows: they register their rectangle as a tool and move it when they move.
//
// comctl32 is loaded from System32 only, on first use. Texts are GBK and reach the tooltip
// through the W messages, converted with code page 936, so tips read the same whatever the
// system's ANSI code page is. This file never includes window-host code.
#include <windows.h>

#include "draw/text.h"

class Tooltip {
 public:
  Tooltip() = default;
  // Dropping the wrapper leaves the window alive: owners call DestroyTip when they reset.
  ~Tooltip() = default;
  Tooltip(const Tooltip&) = default;
  Tooltip& operator=(const Tooltip&) = default;

  // Creates the tooltip window for `owner` (balloon style on request); 0 when the common
  // controls cannot be loaded. A window created before is destroyed first.
  HWND CreateTip(HWND owner, bool balloon = false);
  void DestroyTip();

  // Adds tool `id` over `rect` (the owner's whole client area when absent).
  bool AddTool(const RECT* rect, const Text& text, UINT_PTR id);
  // A tip for drawn element `element` of `host`, placed as the element moves; an empty text
  // creates no tooltip window.
  bool CreateElementTip(HWND host, const Text& text, int element);
  // A tool whose text the tooltip asks the owner for each time it shows.
  bool AddToolCallback(const RECT& rect, UINT_PTR id);
  LRESULT SetTipBkColor(COLORREF colour);
  LRESULT SetTipTextColor(COLORREF colour);
  // Long texts wrap at this width, and line breaks in the text take effect.
  LRESULT SetMaxTipWidth(int width);
  void DelTool(UINT_PTR id);
  int GetToolCount() const;
  void NewToolRect(UINT_PTR id, const RECT& rect);
  void UpdateTipText(UINT_PTR id, const Text& text);
  // The tool's text as the tooltip holds it, converted back to GBK (tests, diagnosis).
  Text GetToolText(UINT_PTR id) const;
  // The tool's rectangle; empty when the tool does not exist.
  RECT GetToolRect(UINT_PTR id) const;

  HWND GetTipWindow() const { return tip_window_; }
  HWND GetOwnerWindow() const { return owner_window_; }

 private:
  LRESULT SendTool(UINT message, UINT_PTR id, const RECT* rect, const wchar_t* text) const;

  HWND tip_window_ = nullptr;
  HWND owner_window_ = nullptr;
};

// Loads comctl32 from System32 and registers its tooltip class; true when it is ready.
bool LoadCommonControls();
