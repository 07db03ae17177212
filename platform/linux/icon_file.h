#pragma once
// The tray icon's image as a file, because the status area loads icons by path: named by the
// digest of its bytes, so that the same image is written once and found again by later runs.

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::linux_platform {

// "systray_temp_icon_" followed by the 32 lower-case hex digits of the bytes' MD5 digest.
std::string IconFileName(std::string_view bytes);

// The path of the icon file for `bytes` in `dir` (the user's private runtime folder). A
// regular file of ours already there under that name is reused unwritten; otherwise the
// bytes go to a new file (0600, never through a link: created exclusively, then renamed over
// whatever had the name). Fails with the system's reason.
Result<std::string> EnsureIconFile(const std::string& dir, std::string_view bytes);

}  // namespace velmora::linux_platform
