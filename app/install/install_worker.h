#pragma once
// The install itself, off the UI thread: the marker INI, the archive, the extraction and the
// uninstall entry, each change recorded in the journal first and all of them undone on any
// failure or cancel.
//
// RunInstall is the whole procedure and runs on the thread that calls it, so that a caller
// with no window can run it and wait. InstallWorker runs it on a thread of its own for the
// page and reports to the UI thread by posted messages only. An InstallObserver sees each
// step as it happens (a log, a progress bar); InstallControl pauses, resumes and cancels it.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/install/install_cause.h"
#include "app/install/install_journal.h"
#include "draw/text.h"

// The marker INI where an install writes it: "quillmark.ini" in the system folder.
Text SystemMarkerPath();

struct InstallRequest {
  Text folder;          // the install folder
  Text marker_path;     // empty: "quillmark.ini" in the system folder
  Text journal_path;    // empty: InProgressJournalPath()
  ByteView archive;     // empty: the payload inside the program
  // The page lets the install commit only once its bar has run its course and no question
  // is open (InstallControl::AllowCommit); a caller without a page leaves this false.
  bool hold_before_commit = false;
};

enum class InstallResult { Installed, Failed, Cancelled };

struct InstallOutcome {
  InstallResult result = InstallResult::Failed;
  std::optional<InstallCause> cause;         // why it failed
  std::optional<InstallCause> undo_failure;  // a change that could not be undone
  bool changed = false;                      // a change was made (and then undone), or a
                                             // killed install's changes were undone first
};

// The text of the failure box: the cause, and that the changes were undone (or what was not).
Text DescribeOutcome(const InstallOutcome& outcome);

// What happens during an install, as it happens. The calls come from the thread that runs
// the install or from the extraction's threads, never two at once.
class InstallObserver {
 public:
  virtual ~InstallObserver() = default;
  virtual void OnStart(const Text& /*folder*/) {}
  virtual void OnRecovered(Recovery /*what*/) {}
  // A journal refused and set aside, or a record of a killed install's journal undone or
  // refused (see RecoverInterruptedInstall); a line for the log.
  virtual void OnJournalNote(const Text& /*line*/) {}
  // The journal of an earlier install in the folder: `kept` of its records carried into this
  // install's journal, `dropped` of them refused (they name places outside this install).
  virtual void OnEarlierJournal(EarlierJournal /*what*/, std::size_t /*kept*/, std::size_t /*dropped*/) {}
  virtual void OnMarkerWritten(const Text& /*path*/) {}
  virtual void OnFolderCreated(const Text& /*path*/) {}
  virtual void OnArchiveWritten(const Text& /*path*/, std::uint64_t /*size*/) {}
  virtual void OnEntryExtracted(const Text& /*path*/, std::uint64_t /*size*/) {}
  virtual void OnRegistryValue(const Text& /*name*/, const Text& /*value*/) {}
  // The entry named the install in `previous` (its product folder); this install takes it over.
  virtual void OnEntryTakenOver(const Text& /*previous*/) {}
  // One of the last steps, between the last extraction and the end, in words: the
  // uninstaller written, the archive removed, the wait for the page's bar, the journal
  // finished as uninst.dat, the install committed (flushed, aside copies deleted).
  virtual void OnFinalStep(const Text& /*what*/) {}
  // `done` of `total` bytes written (the archive, then every entry inflated), then the last
  // steps' share of the work.
  virtual void OnProgress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
  virtual void OnRolledBack(const std::optional<InstallCause>& /*undo_failure*/) {}
  virtual void OnFinished(const InstallOutcome& /*outcome*/) {}
};

// Pausing, resuming and cancelling a running install from another thread. The install looks
// at it before each step, each archive piece and each entry.
class InstallControl {
 public:
  InstallControl();
  InstallControl(const InstallControl&) = delete;
  InstallControl& operator=(const InstallControl&) = delete;

  // The commit and a cancel are ordered by this object's one lock: once the commit has begun
  // nothing can pause or cancel the install any more (both return false), and once a cancel
  // is made the commit never begins.
  bool Pause();
  void Resume();
  bool Cancel();       // stops at the next look, then everything is undone
  void AllowCommit();  // see InstallRequest::hold_before_commit

  // The install's side: waits while paused; false once cancelled.
  bool Checkpoint();
  // Waits while paused (and, with `wait_for_allowance`, until the commit is allowed), then
  // begins the commit; false once cancelled.
  bool BeginCommit(bool wait_for_allowance);

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  bool paused_ = false;
  bool cancelled_ = false;
  bool commit_allowed_ = false;
  bool committing_ = false;
};

// Runs the whole install on this thread. Before the first change it rolls back a journal
// that a killed install left behind and checks the free space; then it records and makes
// every change, and on any failure or cancel undoes them in reverse order.
InstallOutcome RunInstall(const InstallRequest& request, InstallObserver& observer, InstallControl& control);

// RunInstall on a thread of its own. The thread touches no element: it posts its progress
// and its end to a message-only window of this object, whose procedure runs the callbacks
// on the thread that started it (a modal loop dispatches them too).
class InstallWorker {
 public:
  struct Callbacks {
    std::function<void(int permille)> on_progress;             // real progress, 0..1000
    std::function<void(const InstallOutcome&)> on_finished;    // the thread has ended its work
    InstallObserver* watcher = nullptr;  // sees every step on the worker's thread (the log)
  };

  InstallWorker();
  ~InstallWorker();  // cancels a running install and waits for its undo
  InstallWorker(const InstallWorker&) = delete;
  InstallWorker& operator=(const InstallWorker&) = delete;

  bool Start(const InstallRequest& request, Callbacks callbacks);
  bool Running() const { return thread_ != nullptr; }
  InstallControl& Control() { return control_; }

 private:
  static DWORD WINAPI ThreadMain(void* self);
  static LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Join();

  class PostingObserver;
  HWND notify_window_ = nullptr;
  HANDLE thread_ = nullptr;
  InstallRequest request_;
  Callbacks callbacks_;
  InstallControl control_;
  InstallOutcome outcome_;
  std::unique_ptr<PostingObserver> observer_;
};
