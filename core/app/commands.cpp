#include "core/app/commands.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/base/text.h"
#include "core/paths/path_text.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindowsDesktop = true;
#else
constexpr bool kWindowsDesktop = false;
#endif

// Each desktop runs its own kinds: a Windows machine seldom has sh or python3, and a Linux one
// has no cmd.exe or PowerShell.
struct KindRow {
  std::string_view ext;  // lower case, with the dot
  ScriptKind kind;
  bool windows;  // a kind of the Windows desktop, else of the Linux one
};

constexpr std::array<KindRow, 6> kKinds{{
    {".sh", ScriptKind::Shell, false},
    {".py", ScriptKind::Python, false},
    {".bat", ScriptKind::Batch, true},
    {".cmd", ScriptKind::Batch, true},
    {".ps1", ScriptKind::PowerShell, true},
    {".exe", ScriptKind::Program, true},
}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The path with "." and ".." resolved and no trailing separator.
fs::path cleaned(const std::string& path) {
  fs::path p = paths::PathFromUtf8(path).lexically_normal();
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// Whether the path is the folder or lies below it, compared part by part, so that a look-alike
// such as "scripts2" is not within "scripts" and either separator of Windows counts.
bool within(const fs::path& path, const fs::path& dir) { return std::ranges::mismatch(dir, path).in1 == dir.end(); }

}  // namespace

Command splitCommand(std::string_view text) {
  if (text.starts_with('"')) {
    const auto close = text.find('"', 1);
    if (close != std::string_view::npos)
      return {std::string(text.substr(1, close - 1)), Trim(text.substr(close + 1))};
  }
  const auto blank = text.find(' ');
  if (blank != std::string_view::npos) return {std::string(text.substr(0, blank)), Trim(text.substr(blank + 1))};
  return {std::string(text), ""};
}

std::vector<std::string> splitArguments(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool inWord = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;  // "" is an empty argument
    } else if (isBlank(c) && !quoted) {
      if (inWord) args.push_back(std::exchange(current, {}));
      inWord = false;
    } else {
      current += c;
      inWord = true;
    }
  }
  if (inWord) args.push_back(std::move(current));
  return args;
}

ScriptKind scriptKindOf(std::string_view fileName, bool executable) {
  if (const auto sep = fileName.find_last_of("/\\"); sep != std::string_view::npos) fileName.remove_prefix(sep + 1);
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return executable ? ScriptKind::Executable : ScriptKind::None;
  const std::string ext = ToLowerUtf8(fileName.substr(dot));
  for (const KindRow& row : kKinds)
    if (row.ext == ext) return row.windows == kWindowsDesktop ? row.kind : ScriptKind::None;
  return ScriptKind::None;
}

ScriptLaunch scriptLaunch(ScriptKind kind, const std::string& path) {
  switch (kind) {
    case ScriptKind::Shell:
      return {"sh", {path}};
    case ScriptKind::Python:
      return {"python3", {path}};
    case ScriptKind::Executable:
      return {path, {}};
    case ScriptKind::Batch:
      return {"cmd.exe", {"/c", path}};
    case ScriptKind::PowerShell:
      return {"powershell.exe", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File", path}};
    case ScriptKind::Program:
    case ScriptKind::None:
      break;
  }
  return {};
}

Result<std::string> confineToScripts(const std::string& scriptsDir, const std::string& path) {
  const fs::path dir = cleaned(scriptsDir);
  const fs::path file = cleaned(path);
  if (!within(file, dir)) return Fail("скрипт вне папки scripts");
  std::error_code ec;
  if (!fs::exists(file, ec)) return Fail("скрипт не найден");
  // A link inside the folder may lead anywhere: what runs is where it leads.
  const fs::path realDir = fs::canonical(dir, ec);
  if (ec) return Fail("скрипт вне папки scripts");
  const fs::path realFile = fs::canonical(file, ec);
  if (ec) return Fail("скрипт не найден");
  if (!within(realFile, realDir)) return Fail("скрипт вне папки scripts");
  return paths::Utf8Of(realFile);
}

bool opensWithHandler(const std::string& program) {
  std::error_code ec;
  const fs::file_status st = fs::status(paths::PathFromUtf8(program), ec);
  if (!fs::exists(st)) return HasURIScheme(program);
#ifdef _WIN32
  if (program.find_first_of("/\\") == std::string::npos) return false;  // a name for the PATH search
  if (fs::is_directory(st)) return true;
  // No execute permission on Windows: programs are known by their extension.
  const std::string ext = ToLowerUtf8(paths::Utf8Of(paths::PathFromUtf8(program).extension()));
  return !fs::is_regular_file(st) || (ext != ".exe" && ext != ".com");
#else
  if (program.find('/') == std::string::npos) return false;  // a name for the PATH search
  if (fs::is_directory(st)) return true;
  return !fs::is_regular_file(st) || ::access(program.c_str(), X_OK) != 0;
#endif
}

}  // namespace velmora
