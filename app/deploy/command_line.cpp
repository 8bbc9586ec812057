#include "app/deploy/command_line.h"

#include <windows.h>

#include <cwctype>

#include "app/system/entry_name.h"
#include "app/system/paths.h"

namespace {

constexpr UINT kGbk = 936;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// True when `text` starts with `prefix`, ignoring the case of ASCII letters.
bool StartsWithSwitch(const std::wstring& text, std::size_t at, const wchar_t* prefix) {
  for (std::size_t i = 0; prefix[i] != L'\0'; ++i) {
    if (at + i >= text.size() || std::towupper(text[at + i]) != std::towupper(prefix[i])) return false;
  }
  return true;
}

bool EqualsSwitch(const std::wstring& token, const wchar_t* name) {
  return token.size() == std::wcslen(name) && StartsWithSwitch(token, 0, name);
}

// The token from `at` to the next blank outside double quotes; the quotes are dropped, so
// /LOG="C:\my logs\setup.log" names a path with blanks.
std::wstring NextToken(const std::wstring& line, std::size_t& at) {
  std::wstring token;
  bool quoted = false;
  for (; at < line.size() && (quoted || !IsBlank(line[at])); ++at) {
    if (line[at] == L'"') {
      quoted = !quoted;
    } else {
      token += line[at];
    }
  }
  return token;
}

std::optional<Text> ToGbk(const std::wstring& wide) {
  if (wide.empty()) return Text();
  BOOL lossy = FALSE;
  int size = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  Text text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, &lossy);
  return lossy ? std::nullopt : std::optional<Text>(text);
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Length of the root: "X:\" (3), or "\\server\share\" (up to and with the share's
// backslash, or the whole text when it ends with the share); 0 when not absolute.
std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.size() < 5 || path[0] != L'\\' || path[1] != L'\\') return 0;
  std::size_t server_end = path.find(L'\\', 2);
  if (server_end == std::wstring::npos || server_end == 2) return 0;
  std::wstring server = path.substr(2, server_end - 2);
  if (server == L"." || server == L"?") return 0;  // device and raw paths are not folders
  std::size_t share_end = path.find(L'\\', server_end + 1);
  if (share_end == server_end + 1) return 0;
  return share_end == std::wstring::npos ? path.size() : share_end + 1;
}

bool HasForbiddenCharacter(const std::wstring& rest) {
  for (wchar_t c : rest) {
    if (c < 32 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*' || c == L':') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::wstring ArgumentsOf(const std::wstring& line) {
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    std::size_t close = line.find(L'"', 1);
    at = close == std::wstring::npos ? line.size() : close + 1;
  }
  while (at < line.size() && !IsBlank(line[at])) ++at;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return line.substr(at);
}

std::optional<Text> UsableFolder(const std::wstring& given, std::size_t max_length) {
  std::wstring folder = given;
  while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
  for (wchar_t& c : folder) {
    if (c == L'/') c = L'\\';
  }
  std::size_t root = RootLength(folder);
  if (folder.empty() || root == 0 || folder.size() > max_length) return std::nullopt;
  std::wstring rest = folder.substr(root);
  if (HasForbiddenCharacter(rest)) return std::nullopt;
  std::optional<Text> gbk = ToGbk(folder);
  std::optional<Text> gbk_rest = ToGbk(rest);
  if (!gbk || !gbk_rest) return std::nullopt;
  // The steps below the root obey the rule of archive names: no parent or dot-only step, no
  // device; an empty step (a doubled backslash) is refused too.
  if (!gbk_rest->empty()) {
    Text steps = *gbk_rest;
    if (gbk::EndsWithBackslash(steps)) steps.pop_back();
    if (steps.empty() || steps.find("\\\\") != Text::npos || !IsSafeEntryName(steps)) return std::nullopt;
    for (std::size_t start = 0; start <= steps.size();) {
      std::size_t end = steps.find('\\', start);
      if (end == Text::npos) end = steps.size();
      if (steps.compare(start, end - start, ".") == 0) return std::nullopt;
      start = end + 1;
    }
  }
  // As Windows itself resolves it; a step that ends in a dot or a blank, which Windows
  // would drop, is refused.
  std::optional<std::wstring> normalised = NormalisedFolder(folder);
  if (!normalised || normalised->size() > max_length) return std::nullopt;
  return ToGbk(*normalised);
}

CommandLine ParseCommandLine(const std::wstring& line, std::size_t max_folder_length) {
  CommandLine command;
  command.arguments = ArgumentsOf(line);
  const std::wstring& args = command.arguments;
  std::size_t at = 0;
  while (at < args.size() && !command.Bad()) {
    if (IsBlank(args[at])) {
      ++at;
      continue;
    }
    if (StartsWithSwitch(args, at, L"/D=")) {
      // The folder takes the rest of the line as it stands: it is always the last argument.
      std::wstring folder = args.substr(at + 3);
      command.folder = UsableFolder(folder, max_folder_length);
      if (!command.folder) command.bad_argument = args.substr(at);
      break;
    }
    if (args[at] == L'"' && StartsWithSwitch(args, at + 1, L"/D=")) {
      // A launcher that quotes every argument with blanks (as Wine's start-up and many
      // deployment tools do) turns /D=PATH into "/D=PATH": the same folder, so accepted.
      std::wstring quoted = args.substr(at + 1);
      while (!quoted.empty() && IsBlank(quoted.back())) quoted.pop_back();
      if (!quoted.empty() && quoted.back() == L'"' && quoted.find(L'"') == quoted.size() - 1) {
        command.folder = UsableFolder(quoted.substr(3, quoted.size() - 4), max_folder_length);
        if (!command.folder) command.bad_argument = args.substr(at);
        break;
      }
    }
    std::wstring token = NextToken(args, at);
    if (EqualsSwitch(token, L"/S")) {
      command.silent = true;
    } else if (EqualsSwitch(token, L"/?")) {
      command.usage = true;
    } else if (StartsWithSwitch(token, 0, L"/LOG=") && token.size() > 5) {
      command.log_path = token.substr(5);
    } else {
      command.bad_argument = token.empty() ? std::wstring(L"\"\"") : token;
    }
  }
  return command;
}

// Each switch on a line of its own, its meaning indented on the next: in the box's
// proportional font, padding after switches of different widths left the meanings in no
// column. Each exit code on its own line, so a code never parts from its meaning.
Text UsageText() {
  return "用法：QuillonSetup.exe [/S] [/LOG=日志文件] [/?] [/D=安装目录]\n"
         "/S\n"
         "　　静默安装：不显示窗口，不启动程序\n"
         "/LOG=日志文件\n"
         "　　把安装的每一步追加写入日志文件（UTF-8）\n"
         "/?\n"
         "　　显示本说明\n"
         "/D=安装目录\n"
         "　　必须是最后一个参数，可含空格，不加引号\n"
         "退出代码：\n"
         "　　0　成功\n"
         "　　1　安装失败\n"
         "　　2　命令行无效\n"
         "　　3　安装包已损坏\n"
         "　　4　已有安装程序在运行";
}

Text GbkForDisplay(const std::wstring& wide) {
  if (wide.empty()) return Text();
  int size = WideCharToMultiByte(kGbk, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  Text text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(kGbk, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

Text BadArgumentReason(const std::wstring& bad_argument, std::size_t max_folder_length) {
  std::wstring folder = bad_argument;
  if (!folder.empty() && folder.front() == L'"') {
    folder.erase(0, 1);
    while (!folder.empty() && (IsBlank(folder.back()) || folder.back() == L'"')) folder.pop_back();
  }
  if (!StartsWithSwitch(folder, 0, L"/D=")) return Text();
  folder.erase(0, 3);
  while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
  if (folder.size() <= max_folder_length) return Text();
  return "安装目录太长：有 " + std::to_string(folder.size()) + " 个字符，本产品的安装目录最多 " +
         std::to_string(max_folder_length) + " 个字符（安装后最长的文件路径不能超过 MAX_PATH " + std::to_string(MAX_PATH) + "）。";
}
