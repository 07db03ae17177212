#pragma once
// The global hotkey as a Windows registration (RegisterHotKey without a window): the system
// posts WM_HOTKEY to the thread that registered it, so the registration lives on a message
// thread of its own.

#include <functional>
#include <memory>
#include <string>

#include "core/ports/hotkey_registrar.h"
#include "platform/windows/message_thread.h"

namespace velmora::windows_platform {

// Thread contract: as HotkeyRegistrar (Register and Unregister one at a time, from a thread
// other than the registration's); onPress runs on the registration's thread.
class WindowsHotkeyRegistrar final : public HotkeyRegistrar {
 public:
  ~WindowsHotkeyRegistrar() override;  // Unregister
  // Parses the text with the shared parser and registers it with MOD_NOREPEAT. A combination
  // another program holds fails with "RegisterHotKey: " and the system's reason.
  Status Register(const std::string& text, std::function<void()> onPress) override;
  void Unregister() override;

 private:
  std::unique_ptr<MessageThread> thread_;
};

}  // namespace velmora::windows_platform
