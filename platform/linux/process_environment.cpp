/*
 * Fills one paths::Environment from the running executable's path and a set of environment
 * variables, turning an unset variable into an empty string and reporting no error.
 */
#include "platform/linux/process_environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velmora::linux_platform {

namespace {

std::string envValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

paths::Environment ProcessEnvironment() {
  paths::Environment env;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) env.exeDir = exe.parent_path().string();
  env.xdgDataHome = envValue("XDG_DATA_HOME");
  env.home = envValue("HOME");
  env.xdgConfigHome = envValue("XDG_CONFIG_HOME");
  env.updateURL = envValue("VELMORA_UPDATE_URL");
  env.updateCA = envValue("VELMORA_UPDATE_CA");
  env.xmlCalendarHost = envValue("VELMORA_XMLCALENDAR_HOST");
  env.xmlCalendarCA = envValue("VELMORA_XMLCALENDAR_CA");
  env.secretClipboardMs = envValue("VELMORA_SECRET_CLIPBOARD_MS");
  // Being set decides here, not the value: VELMORA_EDGE_POLL=0 also sets the flag, while unset or
  // empty leaves it false.
  env.edgePolling = !envValue("VELMORA_EDGE_POLL").empty();
  return env;
}

}  // namespace velmora::linux_platform
