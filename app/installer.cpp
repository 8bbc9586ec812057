#include "app/installer.h"

#include "app/app_window.h"
#include "app/lifecycle.h"
#include "app/page_pictures.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"

Installer::Installer(PageBuilder build_page) : build_page_(std::move(build_page)) {}

void Installer::ConstructGlobals() {
  // Construction order is destruction order (OrderedLifetime).
  objects_.emplace(PageObjects::Construct(globals_));
}

namespace {

// The application window's skin: an azure layered window with a frame and the logo as its
// caption icon, which unfolds from its horizontal centre line when first shown and pulses
// out when it closes.
SkinOptions MainWindowOptions() {
  SkinOptions options;
  options.background_colour = 0xFF8800;
  options.background_alpha = 500;  // blended as 244
  options.draggable = true;
  options.layered = true;
  options.frame = true;
  options.border_colour = 0xFF8800;
  options.show_effect = 8;
  options.close_effect = 2;
  options.show_caption = true;
  options.icon = LogoPicture();
  return options;
}

}  // namespace

void Installer::OnWindowCreated(HWND window) {
  objects_->main_window.CreateOn(window, MainWindowOptions());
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
