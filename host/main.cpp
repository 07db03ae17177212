#include "host/entry.h"

#ifdef _WIN32
// windows.h first: shellapi.h builds on its types.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/base/windows_text.h"

// Windows hands main its arguments in the ANSI code page, which cannot hold every name of a
// folder; they are taken again from the wide command line, as UTF-8 like every text of the
// core. The console shows UTF-8 as well, so the Russian messages read as they are written.
int main(int, char**) {
  ::SetConsoleOutputCP(CP_UTF8);
  int argc = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; wide && i < argc; ++i) args.push_back(velmora::windows::Narrow(wide[i]));
  if (wide) ::LocalFree(wide);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return velmora::host::Main(static_cast<int>(args.size()), argv.data());
}
#else
int main(int argc, char** argv) { return velmora::host::Main(argc, argv); }
#endif
