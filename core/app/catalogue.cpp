// The operation table: every operation the page may call, in the order of the catalogue the
// page's app() object is built from. A row without a binding is a name whose part is not in
// the App yet; calling it fails like an unknown name.
#include "core/app/app.h"

namespace velmora {

std::vector<App::Operation> App::catalogue() {
  return {
      // profiles and configuration
      {"GetProfiles", Bind(profiles_, &ProfileOps::GetProfiles)},
      {"AddProfile", Bind(profiles_, &ProfileOps::AddProfile)},
      {"RenameProfile", Bind(profiles_, &ProfileOps::RenameProfile)},
      {"DeleteProfile", Bind(profiles_, &ProfileOps::DeleteProfile)},
      {"SwitchProfile", Bind(profiles_, &ProfileOps::SwitchProfile)},
      {"GetConfig"},
      {"ReloadConfig"},
      {"OpenConfigFile"},

      // tiles, scripts and pickers
      {"ListTiles"},
      {"AddTile"},
      {"UpdateTile"},
      {"DeleteTile"},
      {"OpenTile"},
      {"ListScripts"},
      {"RunScript"},
      {"OpenScriptsDir"},
      {"PickFolder"},
      {"PickProgram"},
      {"OpenAppLocation"},

      // document templates
      {"ListTemplates"},
      {"AddTemplates"},
      {"RenameTemplate"},
      {"DeleteTemplate"},
      {"OpenTemplate"},
      {"CopyTemplateToDesktop"},
      {"CopyTemplateToClipboard"},

      // counterparty checks
      {"ValidateNumber", Bind(checks_, &CheckOps::ValidateNumber)},
      {"EgrulOpen", Bind(checks_, &CheckOps::EgrulOpen)},
      {"ListOrgOpen", Bind(checks_, &CheckOps::ListOrgOpen)},
      {"FsspOpen", Bind(checks_, &CheckOps::FsspOpen)},
      {"CourtsOpen", Bind(checks_, &CheckOps::CourtsOpen)},
      {"BankruptcyOpen", Bind(checks_, &CheckOps::BankruptcyOpen)},

      // settings and update check
      {"GetSettings", Bind(settings_, &SettingsOps::GetSettings)},
      {"SaveSettings", Bind(settings_, &SettingsOps::SaveSettings)},
      {"SetTabOrder", Bind(settings_, &SettingsOps::SetTabOrder)},
      {"CheckUpdate", Bind(settings_, &SettingsOps::CheckUpdate)},

      // journal
      {"ListJournal", Bind(journal_, &JournalOps::ListJournal)},
      {"ExportJournalCSV", Bind(journal_, &JournalOps::ExportJournalCSV)},

      // deadline tracks, calendar and simple reminders
      {"ListTrackStates", Bind(tracks_, &TrackOps::ListTrackStates)},
      {"GetTrack", Bind(tracks_, &TrackOps::GetTrack)},
      {"SaveTrack", Bind(tracks_, &TrackOps::SaveTrack)},
      {"DeleteTrack", Bind(tracks_, &TrackOps::DeleteTrack)},
      {"StartTrack", Bind(tracks_, &TrackOps::StartTrack)},
      {"StopTrack", Bind(tracks_, &TrackOps::StopTrack)},
      {"CompleteStep", Bind(tracks_, &TrackOps::CompleteStep)},
      {"PreviewTrack", Bind(tracks_, &TrackOps::PreviewTrack)},
      {"CalendarMonth", Bind(calendarOps_, &CalendarOps::CalendarMonth)},
      {"CalendarInfo", Bind(calendarOps_, &CalendarOps::CalendarInfo)},
      {"UpdateCalendarNow", Bind(calendarOps_, &CalendarOps::UpdateCalendarNow)},
      {"ListReminders", Bind(reminders_, &ReminderOps::ListReminders)},
      {"SaveReminder", Bind(reminders_, &ReminderOps::SaveReminder)},
      {"DeleteReminder", Bind(reminders_, &ReminderOps::DeleteReminder)},

      // notification queue
      {"GetActiveNotifications", Bind(notifs_, &Notifications::GetActiveNotifications)},
      {"DismissNotification", Bind(notifs_, &Notifications::DismissNotification)},

      // panel window
      {"ShowPanel", Bind(panel_, &PanelOps::ShowPanel)},
      {"HidePanel", Bind(panel_, &PanelOps::HidePanel)},
      {"TogglePanel", Bind(panel_, &PanelOps::TogglePanel)},
      {"IsCollapsed", Bind(panel_, &PanelOps::IsCollapsed)},
      {"SetPinned", Bind(panel_, &PanelOps::SetPinned)},
      {"SetDragging", Bind(panel_, &PanelOps::SetDragging)},
      {"EnterNotifyMode", Bind(panel_, &PanelOps::EnterNotifyMode)},
      {"UpdateNotifyHeight", Bind(panel_, &PanelOps::UpdateNotifyHeight)},
      {"CloseNotifyWindow", Bind(panel_, &PanelOps::CloseNotifyWindow)},
      {"QuitApp", Bind(panel_, &PanelOps::QuitApp)},

      // monitors and clipboard
      {"GetMonitors", Bind(settings_, &SettingsOps::GetMonitors)},
      {"CopyToClipboard"},
      {"ReadClipboard"},

      // awaited documents
      {"ListDocs"},
      {"SaveDoc"},
      {"SetDocReceived"},
      {"DeleteDoc"},
      {"SetDocChecklist"},

      // notepad
      {"ListNotes"},
      {"SearchNotes"},
      {"GetNote"},
      {"AddNote"},
      {"SaveNote"},
      {"DeleteNote"},

      // requisites book
      {"ListCompanies"},
      {"AddCompany"},
      {"RenameCompany"},
      {"DeleteCompany"},
      {"AddRequisite"},
      {"AddSection"},
      {"MoveRequisite"},
      {"ReorderRequisites"},
      {"SaveRequisite"},
      {"DeleteRequisite"},

      // password vault
      {"ListVault"},
      {"SaveVaultEntry"},
      {"DeleteVaultEntry"},
      {"MoveVaultEntry"},
      {"VaultLockEnabled"},
      {"SetVaultPassword"},
      {"CheckVaultPassword"},
      {"DisableVaultLock"},
      {"ResetVault"},
  };
}

}  // namespace velmora
