#pragma once
// Browser mode (velmora --serve): the whole program without a window. The page is served on
// 127.0.0.1 to any browser of the same user; the App runs as in the desktop, with the
// headless desktop: the panel's operations change its states and send their events but move
// nothing, dialogs answer "cancelled", and a file the core saves (the journal export) is
// offered as a one-time download instead.

#include <functional>
#include <string>

#include "host/command_line.h"
#include "host/entry.h"

namespace velmora::host {

// Runs on what start-up has built until SIGINT or SIGTERM (on Windows Ctrl+C or the console
// closing) or QuitApp, then stops the App's threads; the caller closes the store. The
// process's exit code.
// `listening`, when set, is called with the address once the server answers.
int RunBrowserMode(Startup& startup, const Options& options,
                   std::function<void(const std::string&)> listening = {});

}  // namespace velmora::host
