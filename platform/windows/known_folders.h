#pragma once
// The user's folders as Windows names them.

#include <windows.h>

#include <string>

#include "core/base/result.h"

namespace velmora::windows_platform {

// The known folder's path in UTF-8 (FOLDERID_Desktop, FOLDERID_RoamingAppData, ...); an
// error with the system's reason when Windows cannot name it.
Result<std::string> KnownFolder(const GUID& id);

// An environment variable in UTF-8; empty when unset.
std::string EnvironmentVariable(const wchar_t* name);

}  // namespace velmora::windows_platform
