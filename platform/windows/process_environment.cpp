/*
 * Gathers the program's folder, the installed marker and the variables into one
 * paths::Environment. No failure is reported to the caller: a program file or folder that cannot
 * be found leaves its field as it was, and an unset variable gives an empty string.
 */
#include "platform/windows/process_environment.h"

#include <shlobj.h>

#include <filesystem>

#include "core/base/windows_text.h"
#include "core/paths/paths.h"
#include "core/paths/program_file.h"
#include "platform/windows/known_folders.h"

namespace velmora::windows_platform {

paths::Environment ProcessEnvironment() {
  paths::Environment env;
  if (auto program = paths::RunningProgramFile()) {
    const std::filesystem::path folder = std::filesystem::path(windows::Widen(*program)).parent_path();
    env.exeDir = windows::Narrow(folder.wstring());
    std::error_code ec;
    // The error_code overload does not throw: a marker that cannot be checked counts as absent.
    env.installed = std::filesystem::exists(folder / paths::kInstalledMarker, ec);
  }
  env.xdgDataHome = EnvironmentVariable(L"APPDATA");
  if (env.xdgDataHome.empty()) {
    if (auto roaming = KnownFolder(FOLDERID_RoamingAppData)) env.xdgDataHome = *roaming;
  }
  env.home = EnvironmentVariable(L"USERPROFILE");
  env.updateURL = EnvironmentVariable(L"VELMORA_UPDATE_URL");
  env.updateCA = EnvironmentVariable(L"VELMORA_UPDATE_CA");
  env.xmlCalendarHost = EnvironmentVariable(L"VELMORA_XMLCALENDAR_HOST");
  env.xmlCalendarCA = EnvironmentVariable(L"VELMORA_XMLCALENDAR_CA");
  env.secretClipboardMs = EnvironmentVariable(L"VELMORA_SECRET_CLIPBOARD_MS");
  // The value itself is not read: any non-empty text turns polling on, even "0".
  env.edgePolling = !EnvironmentVariable(L"VELMORA_EDGE_POLL").empty();
  return env;
}

}  // namespace velmora::windows_platform
