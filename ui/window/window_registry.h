#pragma once
// The bookkeeping of skinned windows and their drawn elements, the window properties
// through which any code finds a window's state from its handle, and the private
// messages between windows and elements.
//
// Records and element entries live in deques: a routine may create windows (a modal box)
// while a caller further up holds a reference, and appending never moves what exists.
// Numbers are 1-based where callers see them; every number that comes from outside is
// checked and a bad one finds nothing.
#include <windows.h>

#include <deque>
#include <utility>
#include <vector>

#include "draw/text.h"
#include "ui/controls/routine.h"
#include "ui/window/buffer.h"

class SkinWindow;
class UiElement;

// Window property names.
namespace window_property {
constexpr char kRecordNumber[] = "Fc_lbID";
constexpr char kIsSkinned[] = "CK_Fcck";
constexpr char kPreviousProc[] = "Fc_hProc";
constexpr char kLayered[] = "FC_Jytm";
constexpr char kClipFrame[] = "CK_bkdkd";
constexpr char kClipCorner[] = "Ck_tmyjd";
constexpr char kBackground[] = "Fcsx_bjcj";
constexpr char kComposite[] = "Fcsx_gycj";
constexpr char kFading[] = "Fc_Bjjbz";
constexpr char kFadeSource[] = "Fc_Jbcj";
constexpr char kFadeAlpha[] = "Fc_Jbtmd";
constexpr char kShown[] = "Fc_Ckscxswc";
constexpr char kShowEffectPlayed[] = "Ck_Txyzr";
constexpr char kChildHidden[] = "Fc_Ckmqyc";
constexpr char kEmbedded[] = "Fc_Cjwzj";
constexpr char kEmbeddingParent[] = "Fc_Fjb";
constexpr char kUpdatingPart[] = "Fc_Gxzy";
}  // namespace window_property

// Private messages between windows and elements.
enum : UINT {
  kMsgBeforeClick = WM_USER + 132,          // 1156: to an element, just before its click routine
  kMsgHostResized = WM_USER + 135,          // 1159: to every element, WM_SIZE's parameters
  kMsgSetFocusElement = WM_USER + 136,      // 1160: to a window, wParam = element number
  kMsgGetBackgroundColour = WM_USER + 139,  // 1163
  kMsgGetBackgroundAlpha = WM_USER + 140,   // 1164
  kMsgGetFocusElement = WM_USER + 141,      // 1165
  kMsgNeedsRecompose = WM_USER + 142,       // 1166
};

// A 32-bit window property; 0 when it was never set.
LONG_PTR ReadProperty(HWND window, const char* name);
void WriteProperty(HWND window, const char* name, LONG_PTR value);
void RemoveProperty(HWND window, const char* name);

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
  bool free = false;
  bool focusable = false;
  int kind = 0;
  int parent = 0;  // 0 = top level
  int number = 0;  // own 1-based number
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
};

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
  int captured = 0;  // element holding the mouse capture
  std::vector<AttachedWindow> attached;
  std::deque<ElementRecord> elements;
  std::vector<HWND> children;  // embedded skinned windows

  int ElementCount() const { return static_cast<int>(elements.size()); }
  // The entry with this 1-based number, nullptr outside the table.
  ElementRecord* Element(int number);
  // The element, nullptr when the number is bad or the entry is free.
  ElementRecord* LiveElement(int number);
};

class WindowRegistry {
 public:
  static WindowRegistry& Instance();

  // Takes the first free record (else appends one) for `window`, and publishes its
  // number in "Fc_lbID" and "CK_Fcck". Returns the 1-based number.
  int Take(HWND window, SkinWindow* object);
  // Clears the handle and capture and marks the record free; it stays in the registry.
  void Free(int number);

  int Count() const { return static_cast<int>(records_.size()); }
  // The record with this number, nullptr when the number is outside the registry.
  WindowRecord* At(int number);
  // The live record of a window: its "Fc_lbID" in range and the record bound to it.
  WindowRecord* Of(HWND window);

  // Adds an element entry to a window's table (reusing a free entry first) and returns
  // its 1-based number, 0 when the window is not skinned.
  int RegisterElement(HWND host, ElementRecord entry);

  // Open modal windows, -1 when there is none.
  int LiveModalCount() const;

 private:
  std::deque<WindowRecord> records_;
};
