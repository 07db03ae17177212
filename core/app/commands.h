#pragma once
// What the launcher starts and how: an action tile's command line, and the kinds of script
// files in the scripts folder. Text rules only, plus the look-ups on disk that tell a program
// from a document; the desktop's Shell does the starting.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace velmora {

// An action's command line cut into the program and the text of its arguments.
struct Command {
  std::string program;
  std::string args;  // trimmed; "" when there are none
  friend bool operator==(const Command&, const Command&) = default;
};

// A text that begins with a double quote closed later: the program is between the two quotes
// and the arguments are the rest. Else the program runs up to the first blank. No other
// quoting is understood, so an unclosed opening quote stays part of the program.
Command splitCommand(std::string_view text);

// The arguments text as separate arguments, the way a program started with it would read
// its command line: blanks separate, double quotes group (and are removed), backslashes are
// ordinary characters. Nothing else is interpreted: no shell ever sees the text.
std::vector<std::string> splitArguments(std::string_view text);

// How a script file of the scripts folder runs, by the extension of its name (compared
// without regard to case).
enum class ScriptKind {
  None,        // not a script: opened with its handler when asked to run
  Shell,       // ".sh": sh SCRIPT (Linux)
  Python,      // ".py": python3 SCRIPT (Linux)
  Executable,  // no extension and executable: the file itself (Linux)
  Batch,       // ".bat", ".cmd": cmd.exe /c (Windows)
  PowerShell,  // ".ps1": powershell.exe -File (Windows)
  Program,     // ".exe": opened by the shell (Windows)
};

// The kind of a file by its name (the last element of a path); `executable` tells whether the
// file may be executed.
// Kinds that this desktop cannot run are None.
ScriptKind scriptKindOf(std::string_view fileName, bool executable);

// The program and arguments that run a script of that kind hidden (None and Program: none,
// the file is opened instead).
struct ScriptLaunch {
  std::string program;
  std::vector<std::string> args;
};
ScriptLaunch scriptLaunch(ScriptKind kind, const std::string& path);

// The real path of a script that may run from `scriptsDir`. The paths are first compared
// cleaned ("." and ".." resolved, a trailing separator dropped): "скрипт вне папки scripts"
// when `path` is not the folder or inside it; "скрипт не найден" when it does not exist; and
// "скрипт вне папки scripts" again when its real path (links followed) leaves the folder's
// real path.
Result<std::string> confineToScripts(const std::string& scriptsDir, const std::string& path);

// What starting an action's program means: a folder, or a file that cannot be executed, is
// opened with its handler (a document, a shortcut); so is an address such as
// "https://…"; anything else is a program to start, searched on the PATH when it names no
// folder.
bool opensWithHandler(const std::string& program);

}  // namespace velmora
