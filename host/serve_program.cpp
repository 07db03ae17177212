/*
 * Looks for the server binary in the running program's own folder and executes it; each step that
 * fails prints its reason and gives 1.
 */
#include "host/serve_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/linux/autostart.h"

namespace velmora::host {

int RunServeProgram(const char* const* argv) {
  auto self = linux_platform::RunningProgramPath();
  if (!self) {
    std::fprintf(stderr, "velmora: браузерный режим: %s\n", self.error().message.c_str());
    return 1;
  }
  const std::string program = (std::filesystem::path(*self).parent_path() / "velmora-serve").string();
  // execv takes the arguments as char* const[] and does not change them.
  ::execv(program.c_str(), const_cast<char* const*>(argv));
  // A successful execv never comes back, so its result needs no check, and errno here still tells
  // why it failed.
  std::fprintf(stderr, "velmora: браузерный режим: не удалось запустить %s: %s\n", program.c_str(),
               std::strerror(errno));
  return 1;
}

}  // namespace velmora::host
