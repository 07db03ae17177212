#pragma once
// Opening and starting through the Windows shell (ShellExecuteW with the verb "open"):
// files, folders and addresses with the handler the user chose, and programs with their
// arguments. No command interpreter stands between: a target is opened as it is, and the
// arguments reach a program as CommandLineToArgvW reads them back (see command_line.h). A
// batch file goes through cmd.exe only in the form BatchParameters builds, which refuses what
// cmd could read as something else.

#include <string>
#include <vector>

#include "core/ports/shell.h"

namespace velmora::windows_platform {

// The program ShellExecuteW is asked to start and the parameters it passes. "cmd.exe" and
// "powershell.exe" named bare become the system's own (in the system folder), never a file
// of that name in the current folder or on the PATH. cmd.exe given "/c" and a batch file
// (".bat", ".cmd"), or a batch file given as the program, runs that file by BatchParameters;
// anything else takes JoinArguments.
struct Launch {
  std::wstring program;
  std::wstring parameters;
};
Result<Launch> LaunchFor(const std::string& program, const std::vector<std::string>& args);

// Thread contract: any thread; each call returns once the shell has accepted or refused.
class WindowsShell final : public platform::Shell {
 public:
  // "не удалось открыть %q (код %d)" with the shell's code (2: no such file) on refusal.
  Status Open(const std::string& target) override;
  // Starts the program shown normally; refusals as Open, and LaunchFor's.
  Status Start(const std::string& program, const std::vector<std::string>& args) override;
  // As Start, with the window hidden (SW_HIDE).
  Status StartHidden(const std::string& program, const std::vector<std::string>& args) override;
};

}  // namespace velmora::windows_platform
