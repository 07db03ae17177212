/*
 * Builds the tray menu as a list of titles and callbacks that act on the App, so a host only has
 * to draw it and run what is picked.
 */
#include "host/common/tray_menu.h"

#include "core/app/events.h"
#include "core/logging/logging.h"

namespace velmora::host {

std::vector<TrayMenuEntry> TrayMenu(App& app) {
  // The callbacks hold the App by reference, so it must outlive the menu.
  return {
      {"Показать панель", [&app] { app.panel().ShowPanel(); }},
      {"Открыть конфиг",
       [&app] {
         if (auto opened = app.Call("OpenConfigFile", Json::array()); !opened)
           logging::Errorf("открытие конфига: {}", opened.error().message);
       }},
      {"Настройки",
       [&app] {
         app.panel().ShowPanel();
         app.context().emit(Event::OpenSettings);
       }},
      {"Открыть расположение программы",
       [&app] {
         if (auto opened = app.Call("OpenAppLocation", Json::array()); !opened)
           logging::Errorf("открытие папки программы: {}", opened.error().message);
       }},
      {"", {}},
      {"Выход", [&app] { app.panel().QuitApp(); }},
  };
}

}  // namespace velmora::host
