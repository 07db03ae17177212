/*
 * Asks the operating system where the running executable lies and turns a failed query into an
 * error carrying the system's text.
 */
#include "core/paths/program_file.h"

#ifdef _WIN32
#include "core/base/windows_text.h"
#else
#include <filesystem>
#include <system_error>

#include "core/paths/files.h"
#endif

namespace velmora::paths {

Result<std::string> RunningProgramFile() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return Fail("путь программы: " + windows::ErrorText(::GetLastError()));
    // A name that was cut short fills the buffer, so n equals its size: a 300-character path gives
    // 260 of 260, then 300 of 520.
    if (n < path.size()) {
      path.resize(n);
      return windows::Narrow(path);
    }
    path.resize(path.size() * 2);  // cut short: ask again with room for more
  }
#else
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail(files::SystemError("readlink", "/proc/self/exe", ec.value()));
  return exe.string();
#endif
}

}  // namespace velmora::paths
