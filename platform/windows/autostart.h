#pragma once
// Starting with the user's session: the text value "Velmora" in the current user's
// "Software\Microsoft\Windows\CurrentVersion\Run" key, holding the full path of the running
// program in double quotes, without arguments.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/ports/autostart.h"

namespace velmora::windows_platform {

inline constexpr std::wstring_view kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kAutostartValue = L"Velmora";

// Thread contract: any thread; each call opens the key afresh and closes it on every way out.
class RegistryAutostart final : public platform::Autostart {
 public:
  // The value `valueName` under HKCU\<kRunKey> for the program at programPath.
  RegistryAutostart(std::wstring valueName, Result<std::string> programPath);
  // The value "Velmora" for the running program.
  static RegistryAutostart ForCurrentUser();

  // Writes the value ("\"<program path>\"") or deletes it; deleting a missing value succeeds.
  // Errors carry the system's text.
  Status Set(bool on) override;
  // Whether the value exists now as text, whatever program it names.
  bool IsOn() override;

 private:
  std::wstring value_;
  Result<std::string> program_;
};

}  // namespace velmora::windows_platform
