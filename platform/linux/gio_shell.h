#pragma once
// Opening through the desktop on Linux: addresses, files and folders with the handler the
// user chose (GIO, which follows the desktop's settings and xdg-open's associations), and
// programs started detached.

#include "platform/shell.h"

namespace velmora::linux_platform {

// Thread contract: any thread; returns once the desktop has accepted the request.
class GioShell final : public platform::Shell {
 public:
  // A web or mail address, a file:// address, or a local path (file or folder). On refusal
  // "не удалось открыть %q: " and the system's reason.
  Status Open(const std::string& target) override;
  // Runs `program` (found on PATH when it has no slash) with `args`, no shell in between,
  // without waiting for it; the system's reason when it cannot be started.
  Status Start(const std::string& program, const std::vector<std::string>& args) override;
};

}  // namespace velmora::linux_platform
