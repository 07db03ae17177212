#pragma once
// The running process's environment as the core takes it, read once at start.

#include "core/paths/paths.h"

namespace velmora::linux_platform {

// The folder of /proc/self/exe and the variables paths::Environment names. Reads the
// environment: call it at start-up, before other threads exist.
paths::Environment ProcessEnvironment();

}  // namespace velmora::linux_platform
