#pragma once
// The desktop run of the program (velmora without --serve): one copy per user, then the
// panel window with the page and the App until the App's quit action, SIGTERM or SIGINT.

#include <memory>
#include <string>

#include "host/command_line.h"
#include "host/entry.h"
#ifdef _WIN32
#include "platform/windows/single_instance.h"
#else
#include "platform/linux/single_instance.h"
#endif

namespace velmora::host {

// The per-user lock of the system the program runs on.
#ifdef _WIN32
using SingleInstanceLock = windows_platform::SingleInstanceLock;
#else
using SingleInstanceLock = linux_platform::SingleInstanceLock;
#endif

// Step 1 of the entry sequence, before the data folder is touched. Takes the per-user lock
// and returns it; when another copy holds it, signals that copy to show its panel, shows
// "Velmora уже запущена." and returns nullptr: the program then ends with 0.
std::unique_ptr<SingleInstanceLock> TakeSingleInstance();

// Shows the text in a message box titled "Velmora" and waits until it is closed; without a
// display it has been said on the standard error stream already and nothing more is done.
void ShowStartupRefusal(const std::string& text);

// Runs the window on what start-up has built, from the front-end files on, and returns the
// process's exit code; the caller closes the store afterwards. Opens the data
// (Startup::OpenData) itself: on Linux once the web view has asked for the page, so that the
// store and calendar open while WebKit starts its processes. Ends with 1 when the store does
// not open.
int RunDesktopMode(Startup& startup, const Options& options);

}  // namespace velmora::host
