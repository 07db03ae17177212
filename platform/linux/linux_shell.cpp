/*
 * Opens targets by running gio as a detached child and starts programs through the same
 * SpawnDetached. Open looks at two results in turn, first whether gio started and then its exit
 * code, so the code in a refusal is either a system error number or gio's own. Start and
 * StartHidden share start and differ only in where the output goes.
 */
#include "platform/linux/linux_shell.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/logging/logging.h"
#include "platform/linux/spawn.h"

namespace velmora::linux_platform {

namespace {

Error refused(const std::string& target, int code) {
  return Error{fmt::format("не удалось открыть {} (код {})", Quote(target), code)};
}

// What gio is given: an address as it is, a path made absolute, so that no target can read
// as one of gio's options.
std::string gioLocation(const std::string& target) {
  // An address must not be made absolute, or it would turn into a path below the current folder. A
  // file named "--help" in /tmp does become "/tmp/--help".
  if (HasURIScheme(target)) return target;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(target, ec);
  return ec ? target : absolute.string();
}

}  // namespace

LinuxShell::LinuxShell(std::chrono::milliseconds openWait) : openWait_(openWait) {}

Status LinuxShell::Open(const std::string& target) {
  // An empty target is refused with the code of a missing file, before any process is started.
  if (target.empty()) return Fail(refused(target, ENOENT));
  auto gio = SpawnDetached({{"gio", "open", gioLocation(target)}, ChildOutput::Discard, ""});
  if (!gio) {
    logging::Errorf("gio open {}: {}", Quote(target), std::strerror(gio.error()));
    return Fail(refused(target, gio.error()));
  }
  // A gio still running when the wait ends counts as success, so a later failure is not reported.
  if (gio->exit.wait_for(openWait_) != std::future_status::ready) return Ok();
  const int code = ExitCode(gio->exit.get());
  if (code == 0) return Ok();
  logging::Errorf("gio open {}: код {}", Quote(target), code);
  return Fail(refused(target, code));
}

Status LinuxShell::Start(const std::string& program, const std::vector<std::string>& args) {
  return start(program, args, false);
}

Status LinuxShell::StartHidden(const std::string& program, const std::vector<std::string>& args) {
  return start(program, args, true);
}

Status LinuxShell::start(const std::string& program, const std::vector<std::string>& args, bool logOutput) {
  SpawnRequest request;
  request.argv.push_back(program);
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  if (logOutput) {
    request.output = ChildOutput::Log;
    // The last argument names the script when an interpreter runs it: "sh" with "/opt/a.sh" is
    // logged as "скрипт /opt/a.sh".
    request.label = "скрипт " + (args.empty() ? program : args.back());
  }
  auto spawned = SpawnDetached(request);
  if (!spawned) {
    logging::Errorf("запуск {}: {}", Quote(program), std::strerror(spawned.error()));
    return Fail(refused(program, spawned.error()));
  }
  return Ok();
}

}  // namespace velmora::linux_platform
