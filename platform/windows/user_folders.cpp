/*
 * Answers the desktop folder by asking KnownFolder for FOLDERID_Desktop, its error passed through.
 */
#include "platform/windows/user_folders.h"

#include <shlobj.h>

#include "platform/windows/known_folders.h"

namespace velmora::windows_platform {

Result<std::string> WindowsUserFolders::DesktopFolder() { return KnownFolder(FOLDERID_Desktop); }

}  // namespace velmora::windows_platform
