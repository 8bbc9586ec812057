// The installer's command line, the install log and the names it reads from the embedded
// archive. (Its check of its own file: tests/app/image/pe_image_test.cpp.)
#include <gtest/gtest.h>

#include <vector>

#include "app/deploy/command_line.h"
#include "app/deploy/install_log.h"
#include "app/image/payload_names.h"
#include "tests/support/test_files.h"

namespace {

// The length limit handed to ParseCommandLine. At 200 it is above every folder in the cases below,
// so no row is refused for length. RefusesAFolderTooLongForTheProduct shows that the limit is an
// inclusive maximum on the folder's length.
constexpr std::size_t kRoomy = 200;
// The program path is quoted and holds a blank, so each row also checks that the parser skips a
// quoted program name before it reads the arguments.
constexpr wchar_t kProgram[] = L"\"C:\\setup files\\QuillonSetup.exe\"";

// One row gives the text after the program name and the expected outcome: the flags, folder and
// log path for a good line, or the refused argument for a bad one.
struct LineCase {
  std::wstring arguments;
  bool silent, usage;
  const char* folder;       // GBK; nullptr when none is given
  const wchar_t* log_path;  // nullptr when none is given
  const wchar_t* bad;       // the refused argument; nullptr when the line is good
};

TEST(ParseCommandLine, ReadsSwitchesAndRefusesTheRest) {
  const LineCase cases[] = {
      {L"", false, false, nullptr, nullptr, nullptr},
      {L"/S", true, false, nullptr, nullptr, nullptr},
      {L"/s /d=D:\\x", true, false, "D:\\x", nullptr, nullptr},
      {L"/S /D=D:\\Program Files\\我的 软件", true, false, "D:\\Program Files\\我的 软件", nullptr, nullptr},
      {L"/LOG=C:\\l.txt /S", true, false, nullptr, L"C:\\l.txt", nullptr},
      {L"/LOG=\"C:\\my logs\\l.txt\"", false, false, nullptr, L"C:\\my logs\\l.txt", nullptr},
      {L"/?", false, true, nullptr, nullptr, nullptr},
      {L"/S /?", true, true, nullptr, nullptr, nullptr},
      // /D= runs to the end of the line: what looks like a switch after it is part of it.
      {L"/D=D:\\a-/S", false, false, "D:\\a-\\S", nullptr, nullptr},
      // A step that ends in a dot or a blank is one Windows would name otherwise: refused.
      {L"/D=D:\\a /S", false, false, nullptr, nullptr, L"/D=D:\\a /S"},
      {L"/S /D=D:\\Dot.", true, false, nullptr, nullptr, L"/D=D:\\Dot."},
      {L"/S /D=D:\\Dot..\\q", true, false, nullptr, nullptr, L"/D=D:\\Dot..\\q"},
      {L"/S /D=D:\\a.b\\c", true, false, "D:\\a.b\\c", nullptr, nullptr},
      {L"/D=\\\\server\\share\\q", false, false, "\\\\server\\share\\q", nullptr, nullptr},
      {L"/D=D:/games/q  ", false, false, "D:\\games\\q", nullptr, nullptr},
      {L"/S \"/D=D:\\a b\\c\"", true, false, "D:\\a b\\c", nullptr, nullptr},
      {L"\"/D=D:\\a\" b\"", false, false, nullptr, nullptr, L"/D=D:\\a"},
      {L"/X", false, false, nullptr, nullptr, L"/X"},
      {L"/S /silent", true, false, nullptr, nullptr, L"/silent"},
      {L"/LOG=", false, false, nullptr, nullptr, L"/LOG="},
      {L"/D=", false, false, nullptr, nullptr, L"/D="},
      {L"/D=games\\q", false, false, nullptr, nullptr, L"/D=games\\q"},
      {L"/D=D:games", false, false, nullptr, nullptr, L"/D=D:games"},
      {L"/D=\\games", false, false, nullptr, nullptr, L"/D=\\games"},
      {L"/D=D:\\a\\..\\b", false, false, nullptr, nullptr, L"/D=D:\\a\\..\\b"},
      {L"/D=D:\\a\\nul\\b", false, false, nullptr, nullptr, L"/D=D:\\a\\nul\\b"},
      {L"/D=D:\\a?b", false, false, nullptr, nullptr, L"/D=D:\\a?b"},
      {L"/D=\\\\.\\C:\\x", false, false, nullptr, nullptr, L"/D=\\\\.\\C:\\x"},
      {L"/D=D:\\\u0e01\u0e02", false, false, nullptr, nullptr, L"/D=D:\\\u0e01\u0e02"},  // not in GBK
  };
  // With empty arguments the line is the program and one trailing blank, and the parsed arguments
  // must still come out as an empty string.
  for (const LineCase& c : cases) {
    CommandLine command = ParseCommandLine(std::wstring(kProgram) + L" " + c.arguments, kRoomy);
    // The row index comes from pointer difference within the array, so a failing expectation names
    // the row.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // The arguments are kept exactly as given, trailing blanks included (see the "D:/games/q  "
    // row).
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(command.bad_argument, c.bad ? std::wstring(c.bad) : std::wstring());
    // On a refused line the other fields carry no expectation, so the silent flag written in
    // refused rows is never compared.
    if (c.bad) continue;
    EXPECT_EQ(command.silent, c.silent);
    EXPECT_EQ(command.usage, c.usage);
    EXPECT_EQ(command.folder.has_value(), c.folder != nullptr);
    // Both sides are tested before the dereference, so a has_value mismatch is reported without
    // reading an empty optional.
    if (c.folder && command.folder) {
      // The stored folder is normalised. Forward slashes become backslashes and trailing blanks
      // are dropped: "/D=D:/games/q  " gives "D:\games\q", and "/D=D:\a-/S" gives "D:\a-\S".
      EXPECT_EQ(*command.folder, Text(c.folder));
    }
    EXPECT_EQ(command.log_path.has_value(), c.log_path != nullptr);
    if (c.log_path && command.log_path) {
      EXPECT_EQ(*command.log_path, std::wstring(c.log_path));
    }
  }
}

TEST(ParseCommandLine, RefusesAFolderTooLongForTheProduct) {
  // This is 3 characters of "D:\" plus 40, so 43 in all.
  std::wstring folder = L"D:\\" + std::wstring(40, L'a');
  // A limit of 43 accepts the 43-character folder, and a limit of 42 refuses it.
  EXPECT_TRUE(ParseCommandLine(L"setup.exe /D=" + folder, folder.size()).folder);
  EXPECT_TRUE(ParseCommandLine(L"setup.exe /D=" + folder, folder.size() - 1).Bad());
  // The refusal gives the limit, whether or not a launcher quoted the argument.
  for (const std::wstring& argument : {L"/D=" + folder, L"\"/D=" + folder + L"\"", L"/d=" + folder + L"  "}) {
    Text reason = BadArgumentReason(argument, folder.size() - 1);
    // The reason text must contain the limit itself, 42 here.
    EXPECT_NE(reason.find("最多 " + std::to_string(folder.size() - 1) + " 个字符"), Text::npos) << reason;
    // At a limit the folder fits, the reason is empty.
    EXPECT_TRUE(BadArgumentReason(argument, folder.size()).empty());
  }
  // BadArgumentReason gives no reason for an argument that is refused for something other than its
  // length, such as an unknown switch.
  EXPECT_TRUE(BadArgumentReason(L"/X", 3).empty());
}

TEST(ArgumentsOf, SkipsTheProgramNameQuotedOrNot) {
  EXPECT_EQ(ArgumentsOf(L"\"C:\\a b\\setup.exe\" /S"), L"/S");
  // Runs of blanks after an unquoted program name are skipped too.
  EXPECT_EQ(ArgumentsOf(L"setup.exe  /S /D=D:\\x"), L"/S /D=D:\\x");
  EXPECT_EQ(ArgumentsOf(L"setup.exe"), L"");
}

TEST(InstallLog, AppendsTimestampedUtf8Lines) {
  ScratchFolder folder("log");
  // The earlier content proves that OpenInstallLog appends rather than truncates.
  WriteFileBytes(folder / "setup.log", "earlier line\r\n");
  // The path is widened byte by byte, which only holds for ASCII.
  std::wstring path(folder.path().begin(), folder.path().end());  // ASCII scratch path
  ASSERT_TRUE(OpenInstallLog(path + L"\\setup.log"));
  InstallLogObserver().OnStart("D:\\我的 软件");
  // ERROR_PATH_NOT_FOUND is 3, which is the number looked for in the end line below.
  LogFailure("无法创建安装目录：D:\\x", ERROR_PATH_NOT_FOUND);
  std::string log = ReadFileBytes(folder / "setup.log");
  ASSERT_EQ(log.rfind("earlier line\r\n", 0), 0u) << "the log is appended to";
  // 14 is the length of "earlier line\r\n", so this takes the first line the test wrote, the
  // folder line.
  std::string first = log.substr(14, log.find("\r\n", 14) - 14);
  // "yyyy-mm-dd hh:mm:ss.mmm " then the text, in UTF-8.
  ASSERT_GE(first.size(), 24u);
  // Offset 4 is the dash after the year, and offset 13 is the colon after the hour.
  EXPECT_EQ(first[4], '-');
  EXPECT_EQ(first[13], ':');
  // The folder passed to OnStart must come back as these UTF-8 bytes, not in the narrow form it
  // was given in.
  EXPECT_EQ(first.substr(24), "folder: D:\\\xE6\x88\x91\xE7\x9A\x84 \xE8\xBD\xAF\xE4\xBB\xB6");
  std::string expected_error = "end: failure, error 3 (";
  EXPECT_NE(log.find(expected_error), std::string::npos) << log;
  // The parenthesis after the code must hold the system's message for error 3, not the fallback
  // text.
  EXPECT_EQ(log.find(expected_error + "(no system text)"), std::string::npos) << "no system text: " << log;
  // The SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds.
  // The day of week does not reach the output, and 6 milliseconds is padded to ".006".
  SYSTEMTIME time = {2026, 1, 0, 2, 3, 4, 5, 6};
  EXPECT_EQ(LogTimestamp(time), "2026-01-02 03:04:05.006 ");
}

// A cancel is logged as a cancel, in words, not as a failure of the step it stopped at with
// the system's text for ERROR_CANCELLED.
TEST(InstallLog, SaysACancelIsACancel) {
  struct Case {
    const char* what;
    bool changed;
    const char* says;
  } cases[] = {{"before any change", false, "end: cancelled by the user; nothing had been changed"},
               {"after changes", true, "end: cancelled by the user; every change was undone"}};
  // Each case writes its own log file, so one case's lines cannot satisfy the other's search.
  ScratchFolder folder("cancel_log");
  std::wstring path(folder.path().begin(), folder.path().end());
  for (const Case& c : cases) {
    const std::string name = std::string(c.changed ? "changed" : "unchanged") + ".log";
    ASSERT_TRUE(OpenInstallLog(path + L"\\" + std::wstring(name.begin(), name.end())));
    InstallOutcome outcome;
    outcome.result = InstallResult::Cancelled;
    // The cause carries ERROR_CANCELLED (1223), yet neither that number nor the word "failure" may
    // appear in the log.
    outcome.cause = InstallCause{"安装已取消", "D:\\", ERROR_CANCELLED, Text()};
    // This flag alone chooses between "nothing had been changed" and "every change was undone".
    outcome.changed = c.changed;
    InstallLogObserver().OnFinished(outcome);
    std::string log = ReadFileBytes(folder / name);
    EXPECT_NE(log.find(c.says), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.find("failure"), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.find("1223"), std::string::npos) << c.what << ": " << log;
  }
}

TEST(InstallLog, AnUnopenableLogIsNotedForTheFailureBox) {
  EXPECT_FALSE(OpenInstallLog(L"D:\\no such folder\\setup.log"));
  // The failed path is kept in the noted text, so a later failure box can name it.
  EXPECT_NE(LogOpenFailure().find("D:\\no such folder\\setup.log"), Text::npos);
}

TEST(PayloadNames, ListsTheEmbeddedArchiveInDirectoryOrder) {
  std::vector<Text> names = PayloadEntryNames();
  // The folder entry, with its trailing backslash, comes before the files in it.
  std::vector<Text> expected = {"quillsuite\\", "quillsuite\\quill.exe", "quillsuite\\Uninst.exe"};
  EXPECT_EQ(names, expected);
}

}  // namespace
