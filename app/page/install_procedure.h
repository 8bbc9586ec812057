#pragma once
// What the installer page does: the install button, which hands the install to a worker
// thread (InstallWorker); the install tick, which runs the progress bar; the close of the
// window while it installs, which asks whether to cancel; the failure box, after which the
// page is idle again; the exit question and the folder dialog.
#include <memory>
#include <optional>

#include "app/install/install_worker.h"
#include "app/install/product_layout.h"
#include "app/page/form_timer.h"
#include "app/page/install_page.h"

constexpr int kInstallTickPeriod = 3;  // milliseconds

class InstallProcedure {
 public:
  // `install_folder` is the global that receives the folder when the install starts.
  InstallProcedure(InstallPage& page, FormTimer& timer, Text& install_folder);
  ~InstallProcedure();  // a running install is cancelled and undone first

  void OnInstallClick();
  void OnInstallTick();
  void OnExitClick();
  void OnChangeFolderClick();

  // A close of the window (Alt+F4, the system menu). While the install runs it asks whether
  // to cancel: "是" stops and undoes the install, which then ends the process with 1; "否"
  // carries on. After a failed install a close ends the process with 1. True when the
  // window may close now.
  bool OnCloseRequest();

  // True from the accepted install click until the install has failed.
  bool Installing() const { return installing_; }
  // True once an install has failed (and been undone).
  bool Failed() const { return failed_; }

 private:
  void OnWorkerProgress(int permille);
  void OnWorkerFinished(const InstallOutcome& outcome);
  void ShowPosition();
  void FailInstall(const InstallOutcome& outcome);
  [[noreturn]] void FinishInstall();
  void ReturnToIdle();

  InstallPage& page_;
  FormTimer& timer_;
  Text& install_folder_;
  std::unique_ptr<InstallWorker> worker_;
  bool installing_ = false;
  bool failed_ = false;
  bool asking_ = false;        // the cancel question is open
  bool cancelling_ = false;    // "是" was answered: the worker is undoing the install
  int timed_ = 0;              // the timed ticks, 0..100
  int real_permille_ = 0;      // the work done, in thousandths
  std::optional<InstallOutcome> finished_;  // an outcome that came while the question was open
};
