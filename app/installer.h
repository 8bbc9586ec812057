#pragma once
// The installer process from start to end: its globals in their fixed order, the toolkit's
// start-up, the application window with its install timer, the message loop and the exit
// routine that tears everything down once.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/form_timer.h"
#include "app/install_page.h"
#include "app/install_procedure.h"
#include "app/ordered_lifetime.h"
#include "app/page_objects.h"

class Installer {
 public:
  // Builds the page on the application window's creation event and returns it, or
  // nullptr when the window has no page. The page must live until the process ends.
  using PageBuilder = std::function<InstallPage*(Installer& installer, HWND window)>;

  explicit Installer(PageBuilder build_page);
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // The program's entry: start-up, window, message loop. Returns 0 when the loop ends.
  int Main(HINSTANCE instance);

  // The page's routines; nullptr until the page is built.
  InstallProcedure* Procedure() { return procedure_.get(); }

  // The program's global objects, destroyed by OnExit in the order they were made.
  OrderedLifetime& Globals() { return globals_; }
  // The page's objects among them; constructed by Main before the window exists.
  PageObjects& Objects() { return *objects_; }

  // The exit routine, run once as the process ends: destroys the globals in construction
  // order, then frees the toolkit's module state.
  void OnExit();

 private:
  void ConstructGlobals();
  void OnWindowCreated(HWND window);

  PageBuilder build_page_;
  OrderedLifetime globals_;
  std::optional<PageObjects> objects_;  // the globals
  FormTimer install_timer_;
  std::unique_ptr<InstallProcedure> procedure_;
};
