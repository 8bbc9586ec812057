#pragma once
// What the installer page does: the install button, the install tick that runs the progress
// bar and then installs in one go, the exit question and the folder dialog.
#include <optional>

#include "app/form_timer.h"
#include "app/install_page.h"

// Names relative to the install folder, and the marker file in the system folder.
constexpr char kArchiveName[] = "quill.zip";
constexpr char kProgramName[] = "quillsuite\\quill.exe";
constexpr char kUninstallerName[] = "quillsuite\\Uninst.exe";
constexpr char kMarkerFileName[] = "quillmark.ini";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorrel";
constexpr int kInstallTickPeriod = 3;  // milliseconds

class InstallProcedure {
 public:
  // `install_folder` is the global that receives the folder when the install starts.
  InstallProcedure(InstallPage& page, FormTimer& timer, Text& install_folder);

  void OnInstallClick();
  void OnInstallTick();
  void OnExitClick();
  void OnChangeFolderClick();

  // True from the accepted install click on: the page's buttons do nothing any more.
  bool Installing() const { return installing_; }

 private:
  // Writes, unpacks and records the product. Returns what failed, nothing on success.
  std::optional<Text> InstallPayload();
  [[noreturn]] void FailInstall(const Text& message);
  void FinishInstall();

  InstallPage& page_;
  FormTimer& timer_;
  Text& install_folder_;
  bool installing_ = false;
};
