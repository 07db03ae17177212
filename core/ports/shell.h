#pragma once
// Opening through the desktop: files and folders with their associated program, web
// addresses in the browser, and programs started on their own.

#include <string>
#include <vector>

#include "core/base/result.h"

namespace velmora::platform {

// Thread contract: every method may be called from any thread; it returns as soon as the
// desktop has accepted the request and never waits for what was opened or started.
class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file, a folder or a web address with the desktop's handler; on refusal
  // "не удалось открыть %q (код %d)" or the system's reason.
  virtual Status Open(const std::string& target) = 0;
  // Starts a program with these arguments (passed as they are, no shell in between),
  // detached from this process; the system's reason when it cannot be started.
  virtual Status Start(const std::string& program, const std::vector<std::string>& args) = 0;
  // Starts a program as Start does, but without a window of its own, its output written to
  // the program's log (the scripts of the scripts folder). A desktop that cannot tell the two
  // apart starts it as Start does.
  virtual Status StartHidden(const std::string& program, const std::vector<std::string>& args) {
    return Start(program, args);
  }
};

}  // namespace velmora::platform
