#pragma once
// The user's own folders as the desktop names them.

#include <string>

#include "core/base/result.h"

namespace velmora::platform {

// Thread contract: called from bound calls on any thread; each call asks the desktop afresh
// and reads at most a small file.
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // Where "copy to the desktop" puts a file: the user's desktop folder, which may not exist;
  // an error when the desktop cannot name one.
  virtual Result<std::string> DesktopFolder() = 0;
};

}  // namespace velmora::platform
