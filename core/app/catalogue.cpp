// The operation table: every operation the page may call, in the order of the catalogue the
// page's app() object is built from.
#include "core/app/app.h"

namespace velmora {

// Each entry pairs the name the page calls with a method bound to one of the App's parts. Bind
// keeps a reference to the part, not a copy, so the parts must outlive the table and every
// operation taken from it. Argument count and types come from the method's signature: changing a
// parameter list here needs the same change in the page's calls, though this table still compiles.
// The name is a separate string, so renaming a method in C++ leaves the page's name as it was
// until the string is changed too.
std::vector<App::Operation> App::catalogue() {
  // SetDayMark takes two strings, so ["2025-05-02", "holiday"] reaches the method, while
  // ["2025-05-02"] is refused with "ожидается 2, получено 1" before it runs. A null argument
  // decodes to the zero value: ["2025-05-02", null] passes "" as the kind, which removes the mark.
  // Public methods left out of the list, such as CalendarOps::updateCalendar or
  // BackupOps::dailyBackup, can't be called by the page through it. An entry needs a method name
  // without overloads, because Bind deduces the signature from the pointer, and parameters taken
  // by value or const reference, because the decoded arguments are moved in.
  return {
      // profiles and configuration
      {"GetProfiles", Bind(profiles_, &ProfileOps::GetProfiles)},
      {"AddProfile", Bind(profiles_, &ProfileOps::AddProfile)},
      {"RenameProfile", Bind(profiles_, &ProfileOps::RenameProfile)},
      {"DeleteProfile", Bind(profiles_, &ProfileOps::DeleteProfile)},
      {"SwitchProfile", Bind(profiles_, &ProfileOps::SwitchProfile)},
      {"GetConfig", Bind(configOps_, &ConfigOps::GetConfig)},
      {"ReloadConfig", Bind(configOps_, &ConfigOps::ReloadConfig)},
      {"OpenConfigFile", Bind(configOps_, &ConfigOps::OpenConfigFile)},

      // tiles, scripts and pickers
      {"ListTiles", Bind(launcher_, &LauncherOps::ListTiles)},
      {"AddTile", Bind(launcher_, &LauncherOps::AddTile)},
      {"UpdateTile", Bind(launcher_, &LauncherOps::UpdateTile)},
      {"DeleteTile", Bind(launcher_, &LauncherOps::DeleteTile)},
      {"OpenTile", Bind(launcher_, &LauncherOps::OpenTile)},
      {"ListScripts", Bind(launcher_, &LauncherOps::ListScripts)},
      {"RunScript", Bind(launcher_, &LauncherOps::RunScript)},
      {"OpenScriptsDir", Bind(launcher_, &LauncherOps::OpenScriptsDir)},
      {"PickFolder", Bind(launcher_, &LauncherOps::PickFolder)},
      {"PickProgram", Bind(launcher_, &LauncherOps::PickProgram)},
      {"OpenAppLocation", Bind(launcher_, &LauncherOps::OpenAppLocation)},

      // document templates
      {"ListTemplates", Bind(templates_, &TemplateOps::ListTemplates)},
      {"AddTemplates", Bind(templates_, &TemplateOps::AddTemplates)},
      {"RenameTemplate", Bind(templates_, &TemplateOps::RenameTemplate)},
      {"DeleteTemplate", Bind(templates_, &TemplateOps::DeleteTemplate)},
      {"OpenTemplate", Bind(templates_, &TemplateOps::OpenTemplate)},
      {"CopyTemplateToDesktop", Bind(templates_, &TemplateOps::CopyTemplateToDesktop)},
      {"CopyTemplateToClipboard", Bind(templates_, &TemplateOps::CopyTemplateToClipboard)},
      {"TemplatesFolderURI", Bind(templates_, &TemplateOps::TemplatesFolderURI)},

      // counterparty checks
      {"ValidateNumber", Bind(checks_, &CheckOps::ValidateNumber)},
      {"EgrulOpen", Bind(checks_, &CheckOps::EgrulOpen)},
      {"ListOrgOpen", Bind(checks_, &CheckOps::ListOrgOpen)},
      {"FsspOpen", Bind(checks_, &CheckOps::FsspOpen)},
      {"CourtsOpen", Bind(checks_, &CheckOps::CourtsOpen)},
      {"BankruptcyOpen", Bind(checks_, &CheckOps::BankruptcyOpen)},

      // screening against the official lists
      {"ScreeningCheck", Bind(screening_, &ScreeningOps::ScreeningCheck)},
      {"ScreeningRecordCheck", Bind(screening_, &ScreeningOps::ScreeningRecordCheck)},
      {"ScreeningDecide", Bind(screening_, &ScreeningOps::ScreeningDecide)},
      {"ScreeningJournal", Bind(screening_, &ScreeningOps::ScreeningJournal)},
      {"ExportScreeningJournal", Bind(screening_, &ScreeningOps::ExportScreeningJournal)},
      {"ScreeningLists", Bind(screening_, &ScreeningOps::ScreeningLists)},
      {"ImportScreeningFile", Bind(screening_, &ScreeningOps::ImportScreeningFile)},
      {"ImportScreeningData", Bind(screening_, &ScreeningOps::ImportScreeningData)},
      {"ListWatchedClients", Bind(screening_, &ScreeningOps::ListWatchedClients)},
      {"WatchClient", Bind(screening_, &ScreeningOps::WatchClient)},
      {"DeleteWatchedClient", Bind(screening_, &ScreeningOps::DeleteWatchedClient)},
      {"ImportWatchedClients", Bind(screening_, &ScreeningOps::ImportWatchedClients)},
      {"ImportWatchedClientsData", Bind(screening_, &ScreeningOps::ImportWatchedClientsData)},
      {"BatchCheckFile", Bind(screening_, &ScreeningOps::BatchCheckFile)},
      {"BatchCheckData", Bind(screening_, &ScreeningOps::BatchCheckData)},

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

      // offline calendar, day marks and the calendar export of the deadlines
      {"PreviewCalendarFile", Bind(calendarOps_, &CalendarOps::PreviewCalendarFile)},
      {"ImportCalendarFile", Bind(calendarOps_, &CalendarOps::ImportCalendarFile)},
      {"PreviewCalendarText", Bind(calendarOps_, &CalendarOps::PreviewCalendarText)},
      {"ImportCalendarText", Bind(calendarOps_, &CalendarOps::ImportCalendarText)},
      {"SetDayMark", Bind(calendarOps_, &CalendarOps::SetDayMark)},
      {"ClearDayMarks", Bind(calendarOps_, &CalendarOps::ClearDayMarks)},
      {"TracksIcs", Bind(tracks_, &TrackOps::TracksIcs)},
      {"ExportTracksIcs", Bind(tracks_, &TrackOps::ExportTracksIcs)},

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
      {"CopyToClipboard", Bind(clipboard_, &ClipboardOps::CopyToClipboard)},
      {"CopySecretToClipboard", Bind(vault_, &VaultOps::CopySecretToClipboard)},
      {"ReadClipboard", Bind(clipboard_, &ClipboardOps::ReadClipboard)},

      // awaited documents
      {"ListDocs", Bind(docs_, &DocOps::ListDocs)},
      {"SaveDoc", Bind(docs_, &DocOps::SaveDoc)},
      {"SetDocReceived", Bind(docs_, &DocOps::SetDocReceived)},
      {"DeleteDoc", Bind(docs_, &DocOps::DeleteDoc)},
      {"SetDocChecklist", Bind(docs_, &DocOps::SetDocChecklist)},

      // notepad
      {"ListNotes", Bind(notes_, &NoteOps::ListNotes)},
      {"SearchNotes", Bind(notes_, &NoteOps::SearchNotes)},
      {"GetNote", Bind(notes_, &NoteOps::GetNote)},
      {"AddNote", Bind(notes_, &NoteOps::AddNote)},
      {"SaveNote", Bind(notes_, &NoteOps::SaveNote)},
      {"DeleteNote", Bind(notes_, &NoteOps::DeleteNote)},

      // requisites book
      {"ListCompanies", Bind(requisites_, &RequisiteOps::ListCompanies)},
      {"AddCompany", Bind(requisites_, &RequisiteOps::AddCompany)},
      {"RenameCompany", Bind(requisites_, &RequisiteOps::RenameCompany)},
      {"DeleteCompany", Bind(requisites_, &RequisiteOps::DeleteCompany)},
      {"AddRequisite", Bind(requisites_, &RequisiteOps::AddRequisite)},
      {"AddSection", Bind(requisites_, &RequisiteOps::AddSection)},
      {"MoveRequisite", Bind(requisites_, &RequisiteOps::MoveRequisite)},
      {"ReorderRequisites", Bind(requisites_, &RequisiteOps::ReorderRequisites)},
      {"SaveRequisite", Bind(requisites_, &RequisiteOps::SaveRequisite)},
      {"DeleteRequisite", Bind(requisites_, &RequisiteOps::DeleteRequisite)},

      // password vault
      {"ListVault", Bind(vault_, &VaultOps::ListVault)},
      {"SaveVaultEntry", Bind(vault_, &VaultOps::SaveVaultEntry)},
      {"DeleteVaultEntry", Bind(vault_, &VaultOps::DeleteVaultEntry)},
      {"MoveVaultEntry", Bind(vault_, &VaultOps::MoveVaultEntry)},
      {"VaultLockEnabled", Bind(vault_, &VaultOps::VaultLockEnabled)},
      {"SetVaultPassword", Bind(vault_, &VaultOps::SetVaultPassword)},
      {"CheckVaultPassword", Bind(vault_, &VaultOps::CheckVaultPassword)},
      {"UnlockVault", Bind(vault_, &VaultOps::UnlockVault)},
      {"DisableVaultLock", Bind(vault_, &VaultOps::DisableVaultLock)},
      {"ResetVault", Bind(vault_, &VaultOps::ResetVault)},

      // backups of the data folder
      {"BackupNow", Bind(backup_, &BackupOps::BackupNow)},
      {"ListBackups", Bind(backup_, &BackupOps::ListBackups)},
      {"RestoreBackup", Bind(backup_, &BackupOps::RestoreBackup)},
      {"ExportBackup", Bind(backup_, &BackupOps::ExportBackup)},
      {"ImportBackup", Bind(backup_, &BackupOps::ImportBackup)},
  };
}

}  // namespace velmora
