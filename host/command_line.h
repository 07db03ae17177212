#pragma once
// The velmora program's command line.

#include <span>
#include <string>

#include "core/base/result.h"

namespace velmora::host {

// What the options ask of a run of the program.
struct Options {
  std::string dataDir;  // --data-dir DIR; empty: the data folder is chosen as usual
  bool serve = false;   // --serve: browser mode instead of the desktop window
  int port = 0;         // --port N (browser mode only); 0: any free port
  // --automation, not in the usage text: WebKitWebDriver passes it to the program it starts
  // for an end-to-end test, and the window then lets the driver take its view.
  bool automation = false;
};

struct CommandLine {
  enum class Action { Run, PrintVersion, PrintHelp };
  Action action = Action::Run;
  Options options;
};

// Parses the arguments that follow the program's name. Fails, naming the argument, on an
// unknown option, a stray argument or an option without its value.
Result<CommandLine> ParseCommandLine(std::span<const char* const> args);

// The usage text printed by --help and after a bad command line.
std::string UsageText();

}  // namespace velmora::host
