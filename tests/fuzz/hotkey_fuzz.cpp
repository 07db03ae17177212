// The hotkey as typed in the settings: parsing never crashes, and an accepted combination has
// a modifier and one of the main keys the desktop can register.

#include "core/shell/hotkey_text.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora::shell;
  const auto combo = ParseHotkey(velmora::fuzz::Text(data, size));
  if (!combo) {
    FUZZ_CHECK(!combo.error().message.empty());
    return 0;
  }
  FUZZ_CHECK(combo->modifiers != 0);
  FUZZ_CHECK((combo->modifiers & ~(kModAlt | kModControl | kModShift | kModWin)) == 0);
  const std::uint32_t k = combo->key;
  FUZZ_CHECK((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || (k >= kKeyF1 && k < kKeyF1 + 24));
  return 0;
}
