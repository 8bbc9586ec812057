#pragma once
// A screen reader's view of a window, for tests: the client object through
// AccessibleObjectFromWindow, and its children as rows of name, role, state and value.
// Owns every COM reference, BSTR and VARIANT it takes.
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

// One reference to a COM object, released when it goes.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (object_) object_->Release();
  }
  T** Out() { return &object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR* Out() { return &text_; }
  std::wstring Text() const { return text_ ? std::wstring(text_, SysStringLen(text_)) : std::wstring(); }

 private:
  BSTR text_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  explicit Variant(LONG child) : Variant() {
    value_.vt = VT_I4;
    value_.lVal = child;
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }
  VARIANT* Out() { return &value_; }
  const VARIANT& Get() const { return value_; }
  LONG Long() const { return value_.vt == VT_I4 ? value_.lVal : -1; }

 private:
  VARIANT value_;
};

struct AccessibleRow {
  std::wstring name;
  LONG role = 0;
  LONG state = 0;
  std::wstring value;
  std::wstring action;
  RECT location = {};  // screen
};

class AccessibleReader {
 public:
  // The client object of `window`; Ok() is false when it has none.
  explicit AccessibleReader(HWND window) {
    // __uuidof: mingw's import library gives IID_IAccessible as data of oleacc.dll, which a
    // plain reference reads wrong.
    result_ = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(object_.Out()));
  }
  bool Ok() const { return SUCCEEDED(result_) && object_; }
  HRESULT Result() const { return result_; }
  IAccessible* operator->() const { return object_.operator->(); }

  LONG ChildCount() const {
    LONG count = 0;
    object_->get_accChildCount(&count);
    return count;
  }
  AccessibleRow Row(LONG child) const {
    AccessibleRow row;
    Variant id(child);
    {
      Bstr text;
      object_->get_accName(id.Get(), text.Out());
      row.name = text.Text();
    }
    {
      Bstr text;
      object_->get_accValue(id.Get(), text.Out());
      row.value = text.Text();
    }
    {
      Bstr text;
      object_->get_accDefaultAction(id.Get(), text.Out());
      row.action = text.Text();
    }
    Variant role, state;
    object_->get_accRole(id.Get(), role.Out());
    object_->get_accState(id.Get(), state.Out());
    row.role = role.Long();
    row.state = state.Long();
    LONG x = 0, y = 0, w = 0, h = 0;
    object_->accLocation(&x, &y, &w, &h, id.Get());
    row.location = RECT{x, y, x + w, y + h};
    return row;
  }
  std::vector<AccessibleRow> Rows() const {
    std::vector<AccessibleRow> rows;
    for (LONG child = 1; child <= ChildCount(); ++child) rows.push_back(Row(child));
    return rows;
  }
  // The first child with this name, or a row with role 0.
  AccessibleRow Named(const std::wstring& name) const {
    for (const AccessibleRow& row : Rows())
      if (row.name == name) return row;
    return AccessibleRow();
  }

 private:
  ComRef<IAccessible> object_;
  HRESULT result_ = E_FAIL;
};
