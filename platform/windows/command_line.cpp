/*
 * Builds command lines in two dialects that must not be mixed. Ordinary programs get backslash
 * escapes, decided argument by argument and then joined with blanks. Batch files get plain quotes
 * around each element, after a byte check has refused what those quotes cannot hold, because
 * cmd.exe does not treat a backslash as an escape for a quote.
 */
#include "platform/windows/command_line.h"

#include "core/base/text.h"
#include "core/base/windows_text.h"

namespace velmora::windows_platform {

std::wstring QuoteArgument(std::wstring_view arg) {
  // An empty argument must take the quoted path, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    // Backslashes are held back until the next character shows whether they need doubling: a\"b
    // becomes "a\\\"b" (1 * 2 + 1 = 3 backslashes), while a\b c keeps its single one.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Each backslash before a quote is doubled, and the quote itself escaped.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled, so that it stays a closing quote.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring JoinArguments(const std::vector<std::string>& args) {
  std::wstring out;
  for (const std::string& arg : args) {
    if (!out.empty()) out += L' ';
    out += QuoteArgument(windows::Widen(arg));
  }
  return out;
}

namespace {

Status safeForCmd(const std::string& text, const std::string& script) {
  for (const char c : text) {
    if (c == '%')
      return Fail("не удалось запустить " + Quote(script) +
                  ": «%» в пути или аргументе cmd.exe подставляет как переменную, переименуйте файл");
    if (c == '"') return Fail("не удалось запустить " + Quote(script) + ": двойная кавычка в пути или аргументе");
    // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and Cyrillic
    // paths would be refused here.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return Fail("не удалось запустить " + Quote(script) + ": управляющий символ в пути или аргументе");
  }
  return Ok();
}

}  // namespace

Result<std::wstring> BatchParameters(const std::string& script, const std::vector<std::string>& args) {
  VELMORA_TRY(safeForCmd(script, script));
  for (const std::string& arg : args) VELMORA_TRY(safeForCmd(arg, script));
  std::wstring line = L"/d /s /v:off /c \"\"" + windows::Widen(script) + L"\"";
  for (const std::string& arg : args) line += L" \"" + windows::Widen(arg) + L"\"";
  line += L"\"";
  return line;
}

}  // namespace velmora::windows_platform
