// The hotkey text as typed in the settings.

#include <gtest/gtest.h>

#include "core/shell/hotkey_text.h"

namespace velmora::shell {
namespace {

TEST(ParseHotkey, Accepted) {
  struct Case {
    const char* text;
    std::uint32_t modifiers;
    std::uint32_t key;
  };
  const Case cases[] = {
      {"Ctrl+Alt+P", 0x0003, 0x50},
      {"  ctrl +  SHIFT + f12  ", 0x0006, 0x7B},
      {"Control+Win+0", 0x000A, 0x30},
      {"Ctrl++P", 0x0002, 0x50},         // the empty part is skipped
      {"Ctrl+A+B", 0x0002, 0x42},        // the last key counts
      {"Alt+f5", 0x0001, 0x74},
      {"Alt+F05", 0x0001, 0x74},
      {"Shift+F1", 0x0004, 0x70},
      {"Win+F24", 0x0008, 0x87},
      {"Alt+F3x", 0x0001, 0x72},         // text after the number is ignored
      {"Alt+F", 0x0001, 0x46},           // the letter F
      {"ctrl+ctrl+z", 0x0002, 0x5A},     // a modifier named twice
      {"P+Alt", 0x0001, 0x50},           // order does not matter
      {"Alt+Ctrl+Shift+Win+9", 0x000F, 0x39},
  };
  for (const Case& c : cases) {
    const auto combo = ParseHotkey(c.text);
    ASSERT_TRUE(combo) << c.text << ": " << combo.error().message;
    EXPECT_EQ(*combo, (HotkeyCombo{c.modifiers, c.key})) << c.text;
  }
}

TEST(ParseHotkey, Refused) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"Alt+F25", "клавиша \"F25\" не поддерживается"},
      {"Alt+F0", "клавиша \"F0\" не поддерживается"},
      {"Alt+FF", "клавиша \"FF\" не поддерживается"},
      {"Alt+F99999999999999", "клавиша \"F99999999999999\" не поддерживается"},
      {"Ctrl+ Foo", "клавиша \" Foo\" не поддерживается"},  // quoted as typed, blank included
      {"Ctrl+A+Foo", "клавиша \"Foo\" не поддерживается"},  // wherever it stands
      {"Foo+Ctrl", "клавиша \"Foo\" не поддерживается"},
      {"Ctrl+Й", "клавиша \"Й\" не поддерживается"},
      {"Ctrl+Esc", "клавиша \"Esc\" не поддерживается"},
      {"Ctrl+Alt", "в сочетании \"Ctrl+Alt\" нет основной клавиши"},
      {"Shift", "в сочетании \"Shift\" нет основной клавиши"},  // the missing key is told first
      {"", "в сочетании \"\" нет основной клавиши"},
      {"P", "нужен модификатор (Ctrl/Alt/Shift/Win)"},
      {"F5", "нужен модификатор (Ctrl/Alt/Shift/Win)"},
  };
  for (const Case& c : cases) {
    const auto combo = ParseHotkey(c.text);
    ASSERT_FALSE(combo) << c.text;
    EXPECT_EQ(combo.error().message, c.error) << c.text;
  }
}

}  // namespace
}  // namespace velmora::shell
