#include "core/app/hotkey.h"

#include "core/base/text.h"
#include "core/logging/logging.h"

namespace velmora {

void HotkeyControl::attach(GlobalHotkey* hotkey) {
  std::lock_guard lock(mu_);
  hotkey_ = hotkey;
}

void HotkeyControl::applyHotkey(const std::string& combination) {
  std::lock_guard lock(mu_);
  if (!hotkey_) return;
  hotkey_->Unregister();
  if (Trim(combination).empty()) return;
  if (Status registered = hotkey_->Register(combination); !registered)
    logging::Errorf("горячая клавиша {}: {}", Quote(combination), registered.error().message);
}

void HotkeyControl::stop() {
  std::lock_guard lock(mu_);
  if (hotkey_) hotkey_->Unregister();
}

}  // namespace velmora
