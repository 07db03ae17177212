/*
 * Turns a typed key combination into modifier bits and one key code. ParseHotkey cuts the text at
 * each plus sign, trims every part and offers it first to modifierBit, then to mainKey, which
 * passes words longer than one character to functionKey. An unknown part ends the parse at once; a
 * missing key or modifier is noticed only after the last part.
 */
#include "core/shell/hotkey_text.h"

#include <optional>
#include <string>

#include "core/base/text.h"

namespace velmora::shell {

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<std::uint32_t> modifierBit(const std::string& word) {
  std::string lower;
  for (char c : word) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "alt") return kModAlt;
  if (lower == "ctrl" || lower == "control") return kModControl;
  if (lower == "shift") return kModShift;
  if (lower == "win") return kModWin;
  return std::nullopt;
}

// "F" and a number 1..24; whatever follows the number's digits is ignored ("F5x" is F5).
std::optional<std::uint32_t> functionKey(const std::string& word) {
  if (word.size() < 2 || asciiUpper(word[0]) != 'F') return std::nullopt;
  std::uint32_t n = 0;
  std::size_t i = 1;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    n = n * 10 + static_cast<std::uint32_t>(word[i] - '0');
    if (n > 24) return std::nullopt;  // also keeps long digit runs from overflowing
  }
  // i still at 1 means no digit followed the F; n < 1 turns away "F0".
  if (i == 1 || n < 1) return std::nullopt;
  // F5 gives 0x70 + 5 - 1 = 0x74.
  return kKeyF1 + n - 1;
}

std::optional<std::uint32_t> mainKey(const std::string& word) {
  if (word.size() == 1) {
    const char c = asciiUpper(word[0]);
    // The upper-case ASCII value is itself the key code, so "p" and "P" both give 0x50.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint32_t>(c);
    return std::nullopt;
  }
  return functionKey(word);
}

}  // namespace

Result<HotkeyCombo> ParseHotkey(std::string_view text) {
  HotkeyCombo combo;
  bool haveKey = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string_view token = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
    const std::string word = Trim(token);
    if (!word.empty()) {
      if (const auto bit = modifierBit(word)) {
        // Combining with OR makes a repeated modifier harmless.
        combo.modifiers |= *bit;
      } else if (const auto key = mainKey(word)) {
        combo.key = *key;
        haveKey = true;
      } else {
        return Fail("клавиша " + Quote(token) + " не поддерживается");
      }
    }
    // Tested after the part is handled, so the text behind the last plus sign is parsed too.
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Comes before the modifier check, so an empty text is reported as lacking a key.
  if (!haveKey) return Fail("в сочетании " + Quote(text) + " нет основной клавиши");
  if (combo.modifiers == 0) return Fail("нужен модификатор (Ctrl/Alt/Shift/Win)");
  return combo;
}

}  // namespace velmora::shell
