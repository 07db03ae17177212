#pragma once
// The running program's own file.

#include <string>

#include "core/base/result.h"

namespace velmora::paths {

// Its full path in UTF-8: the target of /proc/self/exe on Linux, GetModuleFileNameW's name
// (however long) on Windows.
Result<std::string> RunningProgramFile();

}  // namespace velmora::paths
