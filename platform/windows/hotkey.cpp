/*
 * Turns a hotkey text into a system-wide registration that lives on its own message thread:
 * Register parses, starts the thread and keeps it, and dropping the thread ends the registration.
 */
#include "platform/windows/hotkey.h"

#include <windows.h>

#include "core/base/windows_text.h"
#include "core/shell/hotkey_text.h"

namespace velmora::windows_platform {

namespace {

constexpr int kHotkeyId = 1;

// The shared parser's codes are Windows' own: the MOD_* bits and the virtual-key codes.
static_assert(shell::kModAlt == MOD_ALT && shell::kModControl == MOD_CONTROL && shell::kModShift == MOD_SHIFT &&
              shell::kModWin == MOD_WIN && shell::kKeyF1 == VK_F1);

}  // namespace

WindowsHotkeyRegistrar::~WindowsHotkeyRegistrar() { Unregister(); }

// A text that does not parse or a refused registration returns before thread_ is assigned, so a
// registration already held stays in force.
Status WindowsHotkeyRegistrar::Register(const std::string& text, std::function<void()> onPress) {
  auto combo = shell::ParseHotkey(text);
  if (!combo) return Fail(combo.error());
  auto started = MessageThread::Start(
      [combo = *combo]() -> Status {
        // With no window given, the hotkey belongs to the calling thread, so it must be registered
        // and unregistered there, inside these callbacks.
        if (!::RegisterHotKey(nullptr, kHotkeyId, combo.modifiers | MOD_NOREPEAT, combo.key))
          return Fail("RegisterHotKey: " + windows::ErrorText(::GetLastError()));
        return Ok();
      },
      [] { ::UnregisterHotKey(nullptr, kHotkeyId); },
      [onPress = std::move(onPress)](const MSG& msg) {
        if (msg.message == WM_HOTKEY && onPress) onPress();
      });
  if (!started) return Fail(started.error());
  thread_ = std::move(*started);
  return Ok();
}

void WindowsHotkeyRegistrar::Unregister() { thread_.reset(); }

}  // namespace velmora::windows_platform
