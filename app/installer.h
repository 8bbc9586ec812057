#pragma once
// The installer process from start to end: its globals in their fixed order, the toolkit's
// start-up, the application window with its install timer, the message loop and the exit
// routine that tears everything down once.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/deploy/command_line.h"
#include "app/deploy/single_instance.h"
#include "app/image/integrity.h"
#include "app/page/form_timer.h"
#include "app/page/install_page.h"
#include "app/page/install_procedure.h"
#include "app/page/page_objects.h"
#include "app/system/ordered_lifetime.h"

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

  // The program's entry with its command line (as GetCommandLineW gives it): picks the mode,
  // takes the product's mutex, checks the installer's file, then runs the page (Main) or the
  // silent install. Returns or ends the process with one of the ExitCode values.
  int Run(HINSTANCE instance, const std::wstring& command_line);

  // What the page's buttons and close run: the procedure's actions, once it exists (nothing
  // before; a close may then go ahead).
  PageActions ActionsForPage();

  // The page's routines; nullptr until the page is built. While the check of the
  // installer's file still runs, this waits for it: nothing the page starts may write before
  // the file is known to be whole (a damaged one ends the process with its box).
  InstallProcedure* Procedure();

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
  // Shows `text` in the skinned box with no page behind it and ends with `code`.
  [[noreturn]] void ShowBoxAndExit(HINSTANCE instance, const Text& text, const Text& title, int icon, int code);
  [[noreturn]] void RunSilent(const Text& folder);
  // The page's message loop; it also watches the check of the installer's file.
  void RunPageLoop();
  // Starts the check of the installer's own file on its worker, once.
  void StartIntegrityCheck();
  // Takes the started check's result, once; a damaged file ends the process with 3.
  void SettleIntegrity();

  std::optional<Text> start_folder_;  // /D=, shown in the folder field
  bool silent_ = false;
  IntegrityCheck integrity_;
  bool check_integrity_ = false;  // the shipped program (Run) checks its file; a test page does not
  bool integrity_pending_ = false;  // started, its result not yet taken
  bool integrity_settled_ = false;  // its result taken
  bool damaged_ = false;
  SingleInstance single_instance_;
  std::unique_ptr<InstallPage> page_wrapper_;

  PageBuilder build_page_;
  OrderedLifetime globals_;
  std::optional<PageObjects> objects_;  // the globals
  FormTimer install_timer_;
  std::unique_ptr<InstallProcedure> procedure_;
};
