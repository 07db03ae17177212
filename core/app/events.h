#pragma once
// The events the core and the hosts send to the page, each named once. The page's generated
// "ops.js" carries the same names (kEvents), and the page warns when it subscribes to a name
// outside them, so a name changed on one side cannot fail silently.

#include <array>
#include <cstddef>
#include <string_view>

namespace velmora {

// A new event goes at the end, into kEvents and EventName, and the check below then names it.
enum class Event {
  DeadlinesChanged,   // a track was saved, deleted, started, stopped or a step completed
  RemindersChanged,   // a simple reminder was saved or deleted
  DocsChanged,        // an awaited document was saved, received or deleted
  RequisitesChanged,  // the requisites book changed
  VaultChanged,       // the password vault changed
  TilesChanged,       // the launcher's tiles changed
  TemplatesChanged,   // the document templates changed
  ProfileChanged,     // the current profile changed; payload [id]
  CalendarChanged,    // the production calendar changed; payload [CalendarInfo]
  NotifyChanged,      // the notification queue changed; payload [queue, expanded]
  ModePanel,          // the window is about to be placed as the docked panel
  PanelShown,         // the docked panel was shown
  OpenSettings,       // the tray asks the page to open its settings tab
  FilesDropped,       // files were dropped onto the window; payload [paths, x, y, refused names]
  ScreeningChanged,   // a list was imported, the watched clients or the check journal changed
  ScreeningProgress,  // a batch check went on; payload [checked, total]
};

// Every event, in the order of the enumeration.
inline constexpr std::array kEvents{
    Event::DeadlinesChanged, Event::RemindersChanged, Event::DocsChanged,    Event::RequisitesChanged,
    Event::VaultChanged,     Event::TilesChanged,     Event::TemplatesChanged, Event::ProfileChanged,
    Event::CalendarChanged,  Event::NotifyChanged,    Event::ModePanel,      Event::PanelShown,
    Event::OpenSettings,     Event::FilesDropped,     Event::ScreeningChanged, Event::ScreeningProgress,
};

// The name the page subscribes to.
constexpr std::string_view EventName(Event event) {
  switch (event) {
    case Event::DeadlinesChanged: return "deadlines:changed";
    case Event::RemindersChanged: return "reminders:changed";
    case Event::DocsChanged: return "docs:changed";
    case Event::RequisitesChanged: return "requisites:changed";
    case Event::VaultChanged: return "vault:changed";
    case Event::TilesChanged: return "tiles:changed";
    case Event::TemplatesChanged: return "templates:changed";
    case Event::ProfileChanged: return "profile:changed";
    case Event::CalendarChanged: return "calendar:changed";
    case Event::NotifyChanged: return "notify:changed";
    case Event::ModePanel: return "mode:panel";
    case Event::PanelShown: return "panel:shown";
    case Event::OpenSettings: return "open:settings";
    case Event::FilesDropped: return "files:dropped";
    case Event::ScreeningChanged: return "screening:changed";
    case Event::ScreeningProgress: return "screening:progress";
  }
  return {};
}

// kEvents holds each enumerator once, in order, up to the last, and each has a name: an
// event left out of the list would be missing from "ops.js".
static_assert([] {
  for (std::size_t i = 0; i < kEvents.size(); ++i)
    if (static_cast<std::size_t>(kEvents[i]) != i || EventName(kEvents[i]).empty()) return false;
  return static_cast<std::size_t>(Event::ScreeningProgress) + 1 == kEvents.size();
}());

}  // namespace velmora
