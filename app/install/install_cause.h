#pragma once
// Why an install step failed, as the user and the log are told: the step, the path it worked
// on, and the Windows error with the system's own text for it.
#include <windows.h>

#include "draw/text.h"

struct InstallCause {
  Text step;        // what was being done, such as "写入文件"
  Text path;        // the file, folder or registry key it was done to
  DWORD error = 0;  // the Windows error code; 0 when the cause is not a system error
  Text detail;      // more words, when the error code alone does not say it (such as the space figures)
};

// The system's text for `error` (FormatMessageW), converted to GBK; unmappable characters
// become "?". Ends without a line break. Empty when the system has no text for it.
Text SystemErrorText(DWORD error);

// The cause on lines of its own: "<step>失败：<path>", the detail, then "错误 <code>：<text>".
Text DescribeCause(const InstallCause& cause);

// The cause with the error of the calling thread's last failed system call.
InstallCause CauseOfLastError(const Text& step, const Text& path);
