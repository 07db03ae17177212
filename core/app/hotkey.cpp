/*
 * Keeps at most one combination registered, with registered_ telling whether there is one to
 * release. Calls are serialised by mu_. applyHotkey does nothing before a registrar is set or
 * after Stop.
 */
#include "core/app/hotkey.h"

#include "core/base/text.h"
#include "core/logging/logging.h"

namespace velmora {

HotkeyControl::HotkeyControl(PanelOps& panel) : panel_(panel) {}

void HotkeyControl::setRegistrar(HotkeyRegistrar* registrar) {
  std::lock_guard lock(mu_);
  // Released through the old registrar before the pointer changes; the new one gets no combination
  // until applyHotkey runs again.
  if (registered_ && registrar_) registrar_->Unregister();
  registered_ = false;
  registrar_ = registrar;
}

void HotkeyControl::applyHotkey(const std::string& text) {
  std::lock_guard lock(mu_);
  if (!registrar_ || stopped_) return;
  // The old combination goes first, so that a refused new one leaves none behind.
  if (registered_) registrar_->Unregister();
  registered_ = false;
  // Blank text switches the hotkey off, the old combination being already released.
  if (Trim(text).empty()) return;
  if (auto st = registrar_->Register(text, [this] { panel_.TogglePanel(); }); !st) {
    logging::Errorf("горячая клавиша {}: {}", Quote(text), st.error().message);
    return;
  }
  registered_ = true;
  logging::Infof("горячая клавиша {} назначена", Quote(text));
}

void HotkeyControl::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  if (registered_ && registrar_) registrar_->Unregister();
  registered_ = false;
}

}  // namespace velmora
