#pragma once
// The global hotkey as the user types it in the settings ("Ctrl+Alt+P"): modifier words and
// one main key, joined by "+". The codes are the program's own, independent of the window
// system; the desktop maps them to its keys when it registers the combination.

#include <cstdint>

#include <string_view>

#include "core/base/result.h"

namespace velmora::shell {

inline constexpr std::uint32_t kModAlt = 0x0001;
inline constexpr std::uint32_t kModControl = 0x0002;
inline constexpr std::uint32_t kModShift = 0x0004;
inline constexpr std::uint32_t kModWin = 0x0008;

// Main keys: "A".."Z" are 0x41..0x5A, "0".."9" are 0x30..0x39, "F1".."F24" are 0x70..0x87.
inline constexpr std::uint32_t kKeyF1 = 0x70;

struct HotkeyCombo {
  std::uint32_t modifiers = 0;  // kMod* bits
  std::uint32_t key = 0;        // the main key's code
  friend bool operator==(const HotkeyCombo&, const HotkeyCombo&) = default;
};

// Parses the combination. Words are matched without regard to case and surrounding blanks;
// empty parts ("Ctrl++P") are skipped; when several main keys are named the last counts.
// Fails with "клавиша %q не поддерживается" (the part as typed), "в сочетании %q нет
// основной клавиши" (the whole text) or "нужен модификатор (Ctrl/Alt/Shift/Win)".
Result<HotkeyCombo> ParseHotkey(std::string_view text);

}  // namespace velmora::shell
