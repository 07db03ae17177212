/*
 * Turns the program's arguments into a CommandLine in one pass from left to right and stops at the
 * first argument it cannot accept. An option's value is read by a local helper that takes both
 * spellings and may consume the next argument. The usage text is kept apart from the parser, so a
 * new option meant for users has to be added in both.
 */
#include "host/command_line.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace velmora::host {

Result<CommandLine> ParseCommandLine(std::span<const char* const> args) {
  CommandLine line;
  // Port 0 is both the default and an accepted value, so options.port cannot tell whether --port
  // was given.
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The value of an option, given as "--name VALUE" or "--name=VALUE".
    auto value = [&](std::string_view name) -> Result<std::string> {
      if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
      if (i + 1 >= args.size()) return Fail("у параметра " + std::string(name) + " нет значения");
      // Moves the loop's own index on, so the value is not parsed again as an argument.
      return std::string(args[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::PrintHelp;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::PrintVersion;
    } else if (arg == "--data-dir" || arg.starts_with("--data-dir=")) {
      auto dir = value("--data-dir");
      if (!dir) return Fail(dir.error());
      // An empty dataDir means the usual choice of folder, so "--data-dir=" is refused rather than
      // silently taken as that.
      if (dir->empty()) return Fail("у параметра --data-dir нет значения");
      line.options.dataDir = std::move(*dir);
    } else if (arg == "--serve") {
      line.options.serve = true;
    } else if (arg == "--automation") {
      line.options.automation = true;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      auto text = value("--port");
      if (!text) return Fail(text.error());
      int port = -1;
      const char* end = text->data() + text->size();
      // The whole text must be one number from 0 to 65535: "80x" stops short of the end,
      // "99999999999" overflows int and sets ec, and "70000" fails the range check.
      if (auto [ptr, ec] = std::from_chars(text->data(), end, port);
          ec != std::errc() || ptr != end || port < 0 || port > 65535)
        return Fail("неверный порт --port: " + *text);
      line.options.port = port;
      portGiven = true;
    } else {
      return Fail("неизвестный параметр: " + std::string(arg));
    }
  }
  // Checked after the loop, so that "--port 80 --serve" passes as well as the reverse order.
  if (portGiven && !line.options.serve) return Fail("параметр --port действует только вместе с --serve");
  return line;
}

std::string UsageText() {
  return "Использование: velmora [--data-dir КАТАЛОГ] [--serve [--port ПОРТ]]\n"
         "\n"
#ifdef _WIN32
         "  --data-dir КАТАЛОГ  хранить данные в КАТАЛОГЕ (по умолчанию: в data рядом\n"
         "                      с программой, если туда можно писать, иначе в\n"
         "                      %APPDATA%\\Velmora)\n"
#else
         "  --data-dir КАТАЛОГ  хранить данные в КАТАЛОГЕ (по умолчанию: установленная\n"
         "                      в систему программа, в /usr или /opt, хранит их в\n"
         "                      $XDG_DATA_HOME/Velmora, иначе ~/.local/share/Velmora;\n"
         "                      переносная копия - в data рядом с собой, если туда\n"
         "                      можно писать)\n"
#endif
         "  --serve             браузерный режим: панель по адресу http://127.0.0.1,\n"
         "                      который печатается первой строкой; Ctrl+C завершает\n"
         "  --port ПОРТ         порт браузерного режима (по умолчанию любой свободный)\n"
         "  --version           показать версию\n"
         "  --help              показать эту справку\n";
}

}  // namespace velmora::host
