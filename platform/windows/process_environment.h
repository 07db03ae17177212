#pragma once
// The running process's environment as the core takes it, read once at start.

#include "core/paths/paths.h"

namespace velmora::windows_platform {

// The folder of the program file and the variables paths::Environment names. The per-user
// application-data folder, which the core finds through `xdgDataHome`, is Windows' roaming
// one: %APPDATA%, or the known folder when the variable is unset, so that the data of a
// program that cannot write beside itself lands in %APPDATA%\Velmora. `home` is the user's
// profile folder (%USERPROFILE%). Reads the environment: call it at start-up, before other
// threads exist.
paths::Environment ProcessEnvironment();

}  // namespace velmora::windows_platform
