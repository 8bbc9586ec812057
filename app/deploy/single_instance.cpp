#include "app/deploy/single_instance.h"

namespace {

// In the global namespace, so that installers in different sessions (a service account's
// deployment and a user's page) exclude each other too.
constexpr wchar_t kMutexName[] = L"Global\\Hollowfen.Quillon.Setup";

}  // namespace

bool SingleInstance::Acquire() {
  mutex_ = FileHandle(CreateMutexW(nullptr, FALSE, kMutexName));
  if (!mutex_.valid()) return false;  // access denied: another user's installer made it
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    mutex_.Close();
    return false;
  }
  return true;
}

bool SingleInstance::BringOtherToFront(const char* window_class) {
  HWND other = FindWindowA(window_class, nullptr);
  if (!other) return false;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(GetLastActivePopup(other));
  return true;
}
