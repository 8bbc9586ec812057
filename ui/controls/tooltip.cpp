/*
 * Wraps one common-controls tooltip window whose tools are identified by the owner window and a
 * numeric id. LoadCommonControls loads the library and registers its classes once per process.
 * CreateTip must run first, because every other call does nothing or returns 0 while no tooltip
 * window exists. Each tool call builds a record for the stored owner with ToolRecord and sends it
 * through SendTool. Rectangles arrive in 96-DPI units and are scaled to device pixels with the
 * owner's scale, and GBK texts are widened before sending.
 */
#include "ui/controls/tooltip.h"

#include <commctrl.h>

#include <cstddef>
#include <string>

#include "draw/drawing_object.h"
#include "draw/system_library.h"
#include "ui/core/display_scale.h"
#include "ui/core/window_registry.h"

namespace {

// The first published layout of the tool record: it ends after the text pointer.
constexpr UINT kToolInfoSize = static_cast<UINT>(offsetof(TTTOOLINFOW, lpszText) + sizeof(LPWSTR));

using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

TTTOOLINFOW ToolRecord(HWND owner, UINT_PTR id, const RECT* rect, const wchar_t* text) {
  TTTOOLINFOW info = {};
  // A size that ends at the text pointer tells the tooltip not to touch the later fields of the
  // record.
  info.cbSize = kToolInfoSize;
  // With TTF_SUBCLASS the tooltip watches the owner's mouse messages itself, so the owner does not
  // relay them.
  info.uFlags = TTF_SUBCLASS;
  info.hwnd = owner;
  info.uId = id;
  if (rect) info.rect = *rect;
  info.lpszText = const_cast<wchar_t*>(text);
  return info;
}

}  // namespace

bool LoadCommonControls() {
  // Loaded once and kept for the process: tooltip windows live until the process ends.
  static const bool ready = [] {
    HMODULE module = LoadSystemLibrary(L"comctl32.dll");
    if (!module) return false;
    auto init = reinterpret_cast<InitCommonControlsExFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_WIN95_CLASSES};
    return init && init(&classes);
  }();
  return ready;
}

HWND Tooltip::CreateTip(HWND owner, bool balloon) {
  // Destroying first keeps a second call from leaving the earlier window behind; the owner is
  // stored even when creation then fails.
  DestroyTip();
  owner_window_ = owner;
  if (!LoadCommonControls()) return nullptr;
  DWORD style = TTS_ALWAYSTIP | (balloon ? TTS_BALLOON : 0);
  tip_window_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (tip_window_) SetMaxTipWidth(600);
  return tip_window_;
}

void Tooltip::DestroyTip() {
  if (tip_window_) DestroyWindow(tip_window_);
  tip_window_ = nullptr;
}

LRESULT Tooltip::SendTool(UINT message, UINT_PTR id, const RECT* rect, const wchar_t* text) const {
  if (!tip_window_) return 0;
  TTTOOLINFOW info = ToolRecord(owner_window_, id, rect, text);
  return SendMessageW(tip_window_, message, 0, reinterpret_cast<LPARAM>(&info));
}

bool Tooltip::AddTool(const RECT* rect, const Text& text, UINT_PTR id) {
  // A null rect means the whole client area, which GetClientRect already gives in device pixels,
  // so only a given rect is scaled.
  RECT area = {};
  if (rect) area = ToDevice(*rect, ScaleOf(owner_window_));  // tool rectangles are given in units
  else GetClientRect(owner_window_, &area);
  WideText wide = TextToWide(text);
  // SendMessageW is synchronous, so the wide text only has to live until this call returns;
  // TTM_ADDTOOLW gives nonzero on success.
  return SendTool(TTM_ADDTOOLW, id, &area, wide.c_str()) != 0;
}

bool Tooltip::AddToolCallback(const RECT& rect, UINT_PTR id) {
  RECT area = ToDevice(rect, ScaleOf(owner_window_));
  return SendTool(TTM_ADDTOOLW, id, &area, LPSTR_TEXTCALLBACKW) != 0;
}

LRESULT Tooltip::SetTipBkColor(COLORREF colour) {
  return tip_window_ ? SendMessageW(tip_window_, TTM_SETTIPBKCOLOR, colour, 0) : 0;
}

LRESULT Tooltip::SetTipTextColor(COLORREF colour) {
  return tip_window_ ? SendMessageW(tip_window_, TTM_SETTIPTEXTCOLOR, colour, 0) : 0;
}

LRESULT Tooltip::SetMaxTipWidth(int width) {
  return tip_window_ ? SendMessageW(tip_window_, TTM_SETMAXTIPWIDTH, 0, width) : 0;
}

// The owner and the id alone identify the tool to delete.
void Tooltip::DelTool(UINT_PTR id) { SendTool(TTM_DELTOOLW, id, nullptr, nullptr); }

int Tooltip::GetToolCount() const {
  return tip_window_ ? static_cast<int>(SendMessageW(tip_window_, TTM_GETTOOLCOUNT, 0, 0)) : 0;
}

void Tooltip::NewToolRect(UINT_PTR id, const RECT& rect) {
  RECT area = ToDevice(rect, ScaleOf(owner_window_));
  SendTool(TTM_NEWTOOLRECTW, id, &area, nullptr);
}

void Tooltip::UpdateTipText(UINT_PTR id, const Text& text) {
  WideText wide = TextToWide(text);
  SendTool(TTM_UPDATETIPTEXTW, id, nullptr, wide.c_str());
}

Text Tooltip::GetToolText(UINT_PTR id) const {
  // The tooltip copies at most 80 characters into the record's buffer for this message.
  wchar_t buffer[1024] = {};
  SendTool(TTM_GETTEXTW, id, nullptr, buffer);
  // The zeroed buffer yields empty text when the tool does not exist.
  return WideToText(WideText(buffer));
}

RECT Tooltip::GetToolRect(UINT_PTR id) const {
  if (!tip_window_) return RECT{};
  TTTOOLINFOW info = ToolRecord(owner_window_, id, nullptr, nullptr);
  if (!SendMessageW(tip_window_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) return RECT{};
  return info.rect;
}

bool Tooltip::CreateElementTip(HWND host, const Text& text, int element) {
  if (text.empty() || !CreateTip(host)) return false;
  // The element number becomes the tool id, and the zero rectangle leaves the tool covering no
  // area until NewToolRect gives it one.
  RECT empty = {};
  return AddTool(&empty, text, static_cast<UINT_PTR>(element));
}
