#pragma once
// Opening and starting through the Linux desktop: files, folders and addresses with the
// handler the user chose (`gio open`, which follows the desktop's settings and the
// associations xdg-open uses), and programs started detached (see spawn.h). Nothing ever
// passes through a shell: every target and argument reaches the program as one argument.

#include <chrono>

#include "core/ports/shell.h"

namespace velmora::linux_platform {

// Thread contract: any thread. Start and StartHidden return as soon as the program runs;
// Open waits for gio's verdict, at most `openWait`, then takes the request as accepted.
class LinuxShell final : public platform::Shell {
 public:
  explicit LinuxShell(std::chrono::milliseconds openWait = std::chrono::seconds(10));

  // A web or mail address (a scheme of two letters or more), or a file or folder path (a
  // relative one is taken from the current folder). "не удалось открыть %q (код %d)" with
  // gio's exit code when it refuses (2 for a missing file or a type without a handler).
  Status Open(const std::string& target) override;
  // Starts the program (searched on the PATH when it has no slash) with the arguments; its
  // output is discarded. "не удалось открыть %q (код %d)" with the system's error number
  // (2: not found, 13: not executable).
  Status Start(const std::string& program, const std::vector<std::string>& args) override;
  // As Start, but every line the program writes goes into the log behind "скрипт <path>".
  Status StartHidden(const std::string& program, const std::vector<std::string>& args) override;

 private:
  Status start(const std::string& program, const std::vector<std::string>& args, bool logOutput);

  std::chrono::milliseconds openWait_;
};

}  // namespace velmora::linux_platform
