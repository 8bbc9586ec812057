#include "app/installer.h"

#include "app/app_window.h"
#include "app/lifecycle.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"

Installer::Installer(PageBuilder build_page) : build_page_(std::move(build_page)) {}

void Installer::ConstructGlobals() {
  // Construction order is destruction order (OrderedLifetime).
  objects_.emplace(PageObjects::Construct(globals_));
}

void Installer::OnWindowCreated(HWND window) {
  InstallPage* page = build_page_ ? build_page_(*this, window) : nullptr;
  if (!page) return;
  procedure_ = std::make_unique<InstallProcedure>(*page, install_timer_, objects_->install_folder);
  install_timer_.Attach(window, [this] { procedure_->OnInstallTick(); });
}

int Installer::Main(HINSTANCE instance) {
  ConstructGlobals();
  SetExitRoutine([this] { OnExit(); });
  StartToolkit(instance);
  HWND window = CreateAppWindow(instance, Toolkit().default_icon, [this](HWND created) { OnWindowCreated(created); });
  if (window) RunAppMessageLoop();
  RunExitRoutine();
  return 0;
}

void Installer::OnExit() {
  // Windows first let go of the toolkit (procedures, properties, timers), so no message
  // reaches an object while the objects are destroyed.
  ReleaseSkinnedWindows();
  install_timer_.SetPeriod(0);
  procedure_.reset();
  globals_.DestroyAll();
  StopToolkit();
}
