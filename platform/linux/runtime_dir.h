#pragma once

#include <string>

#include "core/base/result.h"

namespace velmora::linux_platform {

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is set and is a folder owned by
// the user, else "velmora-<uid>" in the temporary folder, created with permissions 0700 and
// refused when it exists but belongs to someone else or is open to others.
Result<std::string> UserRuntimeDir();

}  // namespace velmora::linux_platform
