#pragma once
// The window properties through which any code finds a skinned window's state from its
// handle alone, and the private messages between windows and their elements.
//
// Holds names and numbers only; it must never learn about windows or elements.
#include <windows.h>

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
// kMsgBeforeClick's wParam for a press from the keyboard or a screen reader: the pointer
// may be anywhere, so the element's hover face follows the hot element, not the press.
constexpr WPARAM kPressWithoutPointer = 0x10000;

// A 32-bit window property; 0 when it was never set.
LONG_PTR ReadProperty(HWND window, const char* name);
void WriteProperty(HWND window, const char* name, LONG_PTR value);
void RemoveProperty(HWND window, const char* name);
