// The MSAA object of a skinned window's client area. Each call looks the window and its
// element table up again: the object may outlive the window, and then every call fails
// with RPC_E_DISCONNECTED instead of reading freed state.
#include "ui/window/accessibility.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "draw/system_library.h"
#include "ui/core/display_scale.h"
#include "ui/core/ui_element.h"
#include "ui/core/window_registry.h"
#include "ui/window/keyboard_navigation.h"
#include "ui/window/skin_window.h"

namespace {

// The interface ids, spelled out so that nothing has to link oleacc's import library.
constexpr IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using LresultFromObjectFunction = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using CreateStdAccessibleObjectFunction = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);

// oleacc, loaded once from the system folder and kept for the process.
struct Oleacc {
  LresultFromObjectFunction lresult_from_object = nullptr;
  CreateStdAccessibleObjectFunction create_standard = nullptr;
};

const Oleacc& LoadOleacc() {
  static const Oleacc oleacc = [] {
    Oleacc loaded;
    if (HMODULE module = LoadSystemLibrary(L"oleacc.dll")) {
      loaded.lresult_from_object =
          reinterpret_cast<LresultFromObjectFunction>(reinterpret_cast<void*>(GetProcAddress(module, "LresultFromObject")));
      loaded.create_standard = reinterpret_cast<CreateStdAccessibleObjectFunction>(
          reinterpret_cast<void*>(GetProcAddress(module, "CreateStdAccessibleObject")));
    }
    return loaded;
  }();
  return oleacc;
}

// oleaut32's string allocator, loaded from the system folder when a client first asks for a
// text, so that the program's start does not load oleaut32. The client frees the strings
// with oleaut32's SysFreeString.
using SysAllocStringLenFunction = BSTR(WINAPI*)(const OLECHAR*, UINT);

SysAllocStringLenFunction LoadStringAllocator() {
  static const SysAllocStringLenFunction allocate = [] {
    SysAllocStringLenFunction loaded = nullptr;
    if (HMODULE module = LoadSystemLibrary(L"oleaut32.dll")) ResolveFunction(module, "SysAllocStringLen", loaded);
    return loaded;
  }();
  return allocate;
}

BSTR NewString(const std::wstring& text) {
  SysAllocStringLenFunction allocate = LoadStringAllocator();
  return allocate ? allocate(text.data(), static_cast<UINT>(text.size())) : nullptr;
}

// VariantInit's whole work: the type becomes VT_EMPTY, the rest is left as it is.
void EmptyVariant(VARIANT* variant) { variant->vt = VT_EMPTY; }

// GBK text as UTF-16 (code page 936).
std::wstring WideFromGbk(const Text& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(kTextCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(length > 0 ? length : 0, L'\0');
  if (length > 0) MultiByteToWideChar(kTextCodePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

// LresultFromObject marshals the object for the reader, which unmarshals it after the
// window has answered: the window's thread must be in a COM apartment then and after. The
// thread joins one the first time a reader asks and stays in it for the rest of the run
// (a thread already in one keeps it; the join is counted and never undone, on purpose).
bool JoinComOnce() {
  static const bool joined = [] {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
  }();
  return joined;
}

LONG RoleOf(ElementRole role) {
  switch (role) {
    case ElementRole::kPushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case ElementRole::kCheckButton: return ROLE_SYSTEM_CHECKBUTTON;
    case ElementRole::kLink: return ROLE_SYSTEM_LINK;
    case ElementRole::kEditableText: return ROLE_SYSTEM_TEXT;
    case ElementRole::kProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
    case ElementRole::kGraphic: return ROLE_SYSTEM_GRAPHIC;
    case ElementRole::kStaticText:
    case ElementRole::kNone: break;
  }
  return ROLE_SYSTEM_STATICTEXT;
}

// Hands a new BSTR to the caller, who frees it; S_FALSE for an empty text.
HRESULT GiveText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = NewString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

class ClientAccessible final : public IAccessible {
 public:
  explicit ClientAccessible(HWND window) : window_(window) {}
  ClientAccessible(const ClientAccessible&) = delete;
  ClientAccessible& operator=(const ClientAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, kIidUnknown) && !IsEqualIID(iid, kIidDispatch) && !IsEqualIID(iid, kIidAccessible))
      return E_NOINTERFACE;
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: readers use the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!Live()) return RPC_E_DISCONNECTED;
    // The client area's parent is the window object the system builds.
    const Oleacc& oleacc = LoadOleacc();
    if (!oleacc.create_standard) return S_FALSE;
    HRESULT result = oleacc.create_standard(window_, OBJID_WINDOW, kIidDispatch, reinterpret_cast<void**>(parent));
    return SUCCEEDED(result) && *parent ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!Live()) return RPC_E_DISCONNECTED;
    *count = static_cast<LONG>(AccessibleChildren(window_).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Live()) return RPC_E_DISCONNECTED;
    // The elements are simple children: they have no object of their own.
    return ElementOf(child) > 0 ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name) *name = nullptr;
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    if (number == 0) return GiveText(WindowTitle(), name);
    const ElementRecord* entry = FindElement(window_, number);
    const UiElement* element = entry->element;
    std::optional<Text> own = entry->reader_name ? entry->reader_name : element->Facts().name;
    return GiveText(WideFromGbk(own ? *own : element->GetText().value_or(Text())), name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value) *value = nullptr;
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    if (number == 0) return S_FALSE;
    ElementFacts facts = FindElement(window_, number)->element->Facts();
    if (!facts.value) return S_FALSE;
    if (!value) return E_POINTER;
    *value = NewString(WideFromGbk(*facts.value).c_str());  // an empty value is a value too
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* out) override { return NoText(out); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    EmptyVariant(role);
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    role->vt = VT_I4;
    role->lVal = number == 0 ? WindowRole() : RoleOf(FindElement(window_, number)->element->Facts().role);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    EmptyVariant(state);
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    state->vt = VT_I4;
    state->lVal = number == 0 ? WindowState() : ElementState(number);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override { return NoText(out); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* out) override { return NoText(out); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    EmptyVariant(focus);
    if (!Live()) return RPC_E_DISCONNECTED;
    if (GetFocus() != window_) return S_FALSE;
    const ElementTable* table = ElementsOf(window_);
    LONG id = AccessibleChildId(window_, table ? table->tracked.focused : 0);
    focus->vt = VT_I4;
    focus->lVal = id < 0 ? CHILDID_SELF : id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    EmptyVariant(selection);
    return Live() ? S_FALSE : RPC_E_DISCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action) *action = nullptr;
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    return GiveText(WideFromGbk(DefaultAction(number)), action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    if (!(flags & SELFLAG_TAKEFOCUS)) return E_NOTIMPL;
    // Behind a modal box the window is disabled: nothing in it may take the focus.
    if (!IsWindowEnabled(window_)) return E_FAIL;
    if (number == 0) return SetFocus(window_) ? S_OK : S_FALSE;
    if (!keyboard::CanHoldFocus(*ElementsOf(window_), number)) return E_FAIL;
    return SendMessageA(window_, kMsgSetFocusElement, number, 0) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    RECT rect = {};
    if (number == 0) {
      GetClientRect(window_, &rect);
    } else {
      rect = ToDevice(FindElement(window_, number)->rect, ScaleOf(window_));  // the pixels the element draws
    }
    POINT origin = {rect.left, rect.top};
    ClientToScreen(window_, &origin);
    *left = origin.x;
    *top = origin.y;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    EmptyVariant(end);
    int number = 0;
    if (HRESULT bad = Resolve(start, &number)) return bad;
    std::optional<int> found = Navigate(direction, number);
    if (!found) return DISP_E_MEMBERNOTFOUND;
    if (*found == 0) return S_FALSE;  // nothing in that direction
    end->vt = VT_I4;
    end->lVal = AccessibleChildId(window_, *found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    EmptyVariant(hit);
    if (!Live()) return RPC_E_DISCONNECTED;
    POINT point = {x, y};
    ScreenToClient(window_, &point);
    RECT client = {};
    GetClientRect(window_, &client);
    if (!PtInRect(&client, point)) return S_FALSE;
    const float scale = ScaleOf(window_);  // element rectangles are in units
    hit->vt = VT_I4;
    hit->lVal = CHILDID_SELF;
    std::vector<int> children = AccessibleChildren(window_);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {  // the last created lies on top
      const ElementRecord* entry = FindElement(window_, *it);
      // The pixels the mouse takes for the element, as the window's own hit test reads them.
      if (entry->effective_visible && DeviceRectHolds(entry->rect, point, scale)) {
        hit->lVal = static_cast<LONG>(children.rend() - it);
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    int number = 0;
    if (HRESULT bad = Resolve(child, &number)) return bad;
    if (DefaultAction(number).empty()) return DISP_E_MEMBERNOTFOUND;
    // An unavailable element (behind a modal box, disabled or hidden) is not pressed.
    if (ElementState(number) & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE)) return E_FAIL;
    // Posted: the press may open a modal box, and the reader must not wait for it.
    return PostMessageA(window_, kMsgPressElement, number, 0) ? S_OK : E_FAIL;
  }
  // Names and values are the program's own: a reader cannot set them.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

 private:
  ~ClientAccessible() = default;  // only Release deletes

  bool Live() const { return IsWindow(window_) && ElementsOf(window_) != nullptr; }

  // The element number of a child id: 0 for the window itself, -1 for a bad id.
  int ElementOf(const VARIANT& child) const {
    if (child.vt != VT_I4) return -1;
    if (child.lVal == CHILDID_SELF) return 0;
    std::vector<int> children = AccessibleChildren(window_);
    if (child.lVal < 1 || child.lVal > static_cast<LONG>(children.size())) return -1;
    return children[child.lVal - 1];
  }
  // S_OK (0) with the element number, or the failure to return.
  HRESULT Resolve(const VARIANT& child, int* number) const {
    if (!Live()) return RPC_E_DISCONNECTED;
    *number = ElementOf(child);
    return *number < 0 ? E_INVALIDARG : S_OK;
  }
  static HRESULT NoText(BSTR* out) {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  std::wstring WindowTitle() const {
    // The title is kept in UTF-16 by the window itself (DefWindowProcW).
    wchar_t title[512] = {};
    DefWindowProcW(window_, WM_GETTEXT, sizeof(title) / sizeof(title[0]), reinterpret_cast<LPARAM>(title));
    return title;
  }
  LONG WindowState() const {
    LONG state = STATE_SYSTEM_FOCUSABLE;
    if (GetFocus() == window_) state |= STATE_SYSTEM_FOCUSED;
    if (!IsWindowVisible(window_)) state |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(window_)) state |= STATE_SYSTEM_UNAVAILABLE;
    return state;
  }
  // A modal window (a message box) is a dialog; any other window's client area is a client.
  LONG WindowRole() const {
    const WindowRecord* record = WindowRegistry::Instance().Of(window_);
    return record && record->modal ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT;
  }
  // The element `direction` leads to from `number` (0 = the window): FIRSTCHILD and
  // LASTCHILD from the window, NEXT and PREVIOUS from an element, in Tab order. 0 when there
  // is none that way; nothing for a direction the window does not answer.
  std::optional<int> Navigate(LONG direction, int number) const {
    std::vector<int> order = ReaderTabOrder();
    if (number == 0) {
      if (direction == NAVDIR_FIRSTCHILD) return order.empty() ? 0 : order.front();
      if (direction == NAVDIR_LASTCHILD) return order.empty() ? 0 : order.back();
      return std::nullopt;
    }
    if (direction != NAVDIR_NEXT && direction != NAVDIR_PREVIOUS) return std::nullopt;
    auto at = std::find(order.begin(), order.end(), number);
    if (at == order.end()) return 0;
    if (direction == NAVDIR_NEXT) return at + 1 == order.end() ? 0 : *(at + 1);
    return at == order.begin() ? 0 : *(at - 1);
  }
  // The reader's children in the order Tab visits elements.
  std::vector<int> ReaderTabOrder() const {
    std::vector<int> children = AccessibleChildren(window_);
    std::vector<int> order;
    for (int number : keyboard::TabSequence(*ElementsOf(window_)))
      if (std::find(children.begin(), children.end(), number) != children.end()) order.push_back(number);
    return order;
  }
  LONG ElementState(int number) const {
    const ElementTable* table = ElementsOf(window_);
    const ElementRecord* entry = table->Find(number);
    ElementFacts facts = entry->element->Facts();
    const ElementRecord* parent = table->Find(entry->parent);
    LONG state = 0;
    if (entry->focusable) state |= STATE_SYSTEM_FOCUSABLE;
    // The element holds the window's focus; it has the keyboard's only while the window has.
    if (table->tracked.focused == number && GetFocus() == window_) state |= STATE_SYSTEM_FOCUSED;
    if (table->tracked.default_element == number) state |= STATE_SYSTEM_DEFAULT;
    // Behind a modal box the window is disabled, and with it everything in it.
    if (entry->disabled || (parent && parent->disabled) || !IsWindowEnabled(window_))
      state |= STATE_SYSTEM_UNAVAILABLE;
    if (facts.checked) state |= STATE_SYSTEM_CHECKED;
    if (facts.read_only) state |= STATE_SYSTEM_READONLY;
    if (!entry->effective_visible) state |= STATE_SYSTEM_INVISIBLE;
    if (facts.role == ElementRole::kLink) state |= STATE_SYSTEM_LINKED;
    return state;
  }
  Text DefaultAction(int number) const {
    if (number == 0) return Text();
    ElementFacts facts = FindElement(window_, number)->element->Facts();
    if (facts.role == ElementRole::kCheckButton) return facts.checked ? "取消选中" : "选中";
    if (IsPressable(facts.role)) return "按下";
    return Text();
  }

  HWND window_;
  std::atomic<ULONG> references_{1};
};

}  // namespace


std::vector<int> AccessibleChildren(HWND window) {
  std::vector<int> numbers;
  const ElementTable* table = ElementsOf(window);
  if (!table) return numbers;
  table->ForEach([&numbers](const ElementRecord& entry) {
    if (entry.element && entry.element->Facts().role != ElementRole::kNone) numbers.push_back(entry.number);
  });
  return numbers;
}

LONG AccessibleChildId(HWND window, int number) {
  if (number == 0) return CHILDID_SELF;
  std::vector<int> children = AccessibleChildren(window);
  auto at = std::find(children.begin(), children.end(), number);
  return at == children.end() ? -1 : static_cast<LONG>(at - children.begin()) + 1;
}

IAccessible* CreateClientAccessible(HWND window) {
  if (!ElementsOf(window)) return nullptr;
  return new ClientAccessible(window);
}

LRESULT AnswerGetObject(HWND window, WPARAM wparam, LPARAM lparam, bool* answered) {
  *answered = false;
  if (static_cast<LONG>(static_cast<DWORD>(lparam)) != OBJID_CLIENT) return 0;
  const Oleacc& oleacc = LoadOleacc();
  if (!oleacc.lresult_from_object || !JoinComOnce()) return 0;
  IAccessible* object = CreateClientAccessible(window);
  if (!object) return 0;
  LRESULT result = oleacc.lresult_from_object(kIidAccessible, wparam, object);
  object->Release();  // LresultFromObject holds its own reference for the asking client
  *answered = true;
  return result;
}

void NotifyAccessibleFocus(HWND window, int number) {
  LONG id = AccessibleChildId(window, number);
  if (window && id >= 0) NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, id);
}

void NotifyWindowEvent(HWND window, DWORD event) {
  if (window) NotifyWinEvent(event, window, OBJID_WINDOW, CHILDID_SELF);
}

void NotifyAccessibleChange(HWND window, int number, DWORD event) {
  LONG id = AccessibleChildId(window, number);
  if (window && id > 0) NotifyWinEvent(event, window, OBJID_CLIENT, id);
}
