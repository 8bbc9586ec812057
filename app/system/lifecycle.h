#pragma once
// The one exit routine, run once however the process ends: when the message loop ends and
// Main returns, or when a routine ends the process with EndProcess.
#include <functional>

// Sets the exit routine and registers it with the run time. Call once, after the globals
// have been constructed.
void SetExitRoutine(std::function<void()> routine);

// Runs the exit routine unless it ran already. Main calls it when the message loop ends.
void RunExitRoutine();

// Runs the exit routine (unless it ran already) and ends the process with `exit_code`.
[[noreturn]] void EndProcess(int exit_code);
