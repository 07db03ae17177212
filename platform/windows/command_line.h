#pragma once
// Command lines for programs Windows starts. Windows hands a program one text, which the
// program cuts into arguments itself: nearly every program with the rules of
// CommandLineToArgvW (and of the C runtime), cmd.exe with rules of its own in which some
// characters run commands or substitute variables even inside double quotes.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace velmora::windows_platform {

// One argument as CommandLineToArgvW reads it back unchanged: bare when it holds no blank,
// tab, line break or double quote and is not empty; else in double quotes, with each double
// quote escaped by a backslash and the backslashes that precede a double quote (or the
// closing one) doubled.
std::wstring QuoteArgument(std::wstring_view arg);

// The arguments (UTF-8), each quoted as above, separated by single blanks.
std::wstring JoinArguments(const std::vector<std::string>& args);

// The parameters that make cmd.exe run a batch file with these arguments and nothing else:
//   /d /s /v:off /c ""SCRIPT" "ARG" ..."
// /s makes cmd take off exactly the outer pair of quotes, so every element stays in quotes
// of its own, where & | < > ( ) ^ and blanks are ordinary characters; /v:off keeps "!" from
// expanding variables whatever the registry says; /d keeps the registry's AutoRun commands
// out. What quotes cannot protect is refused with a Russian message naming the file: "%"
// (cmd substitutes %NAME% also inside quotes), a double quote (it would end the quotes) and
// control characters (a line break ends the command).
Result<std::wstring> BatchParameters(const std::string& script, const std::vector<std::string>& args = {});

}  // namespace velmora::windows_platform
