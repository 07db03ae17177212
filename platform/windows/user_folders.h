#pragma once
// The user's desktop folder as Windows names it.

#include "core/ports/user_folders.h"

namespace velmora::windows_platform {

// Thread contract: any thread; each call asks the system afresh.
class WindowsUserFolders final : public platform::UserFolders {
 public:
  // The known folder FOLDERID_Desktop (moved or redirected as the user set it).
  Result<std::string> DesktopFolder() override;
};

}  // namespace velmora::windows_platform
