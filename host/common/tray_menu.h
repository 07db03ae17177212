#pragma once
// The tray icon's menu, the same on every desktop: the panel's everyday entries and the
// program's only exit, each wired to the App.

#include <functional>
#include <string>
#include <vector>

#include "core/app/app.h"

namespace velmora::host {

// One entry of the menu; the empty title is the separator (it has no action).
struct TrayMenuEntry {
  std::string title;
  std::function<void()> action;
};

// The entries top to bottom: "Показать панель", "Открыть конфиг", "Настройки", "Открыть
// расположение программы", a separator, "Выход". The actions call the App and may wait for
// its locks: a host runs them on its workers, never on its GUI thread.
std::vector<TrayMenuEntry> TrayMenu(App& app);

}  // namespace velmora::host
