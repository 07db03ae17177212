#include "host/command_line.h"

#include <string_view>

namespace velmora::host {

Result<CommandLine> ParseCommandLine(std::span<const char* const> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The value of an option, given as "--name VALUE" or "--name=VALUE".
    auto value = [&](std::string_view name) -> Result<std::string> {
      if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
      if (i + 1 >= args.size()) return Fail("у параметра " + std::string(name) + " нет значения");
      return std::string(args[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::PrintHelp;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::PrintVersion;
    } else if (arg == "--data-dir" || arg.starts_with("--data-dir=")) {
      auto dir = value("--data-dir");
      if (!dir) return Fail(dir.error());
      if (dir->empty()) return Fail("у параметра --data-dir нет значения");
      line.options.dataDir = std::move(*dir);
    } else {
      return Fail("неизвестный параметр: " + std::string(arg));
    }
  }
  return line;
}

std::string UsageText() {
  return "Использование: velmora [--data-dir КАТАЛОГ]\n"
         "\n"
         "  --data-dir КАТАЛОГ  хранить данные в КАТАЛОГЕ (по умолчанию: data рядом\n"
         "                      с программой или $XDG_DATA_HOME/Velmora)\n"
         "  --version           показать версию\n"
         "  --help              показать эту справку\n";
}

}  // namespace velmora::host
