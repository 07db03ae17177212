#pragma once
// Backups of the data folder ("Резервная копия" in the settings tab): both databases taken
// through SQLite's online backup while the program runs, config.json, the calendar file and
// the templates folder, in one archive with a checked manifest (core/backup/archive.h). The
// archives live in "backups" of the data folder; one is made at the first scheduler pass of
// each day while the setting asks for it, and the last kKeepDaily of those are kept.
//
// Without a lock password the vault's key is not in the data folder, so it is not in a backup
// either: passwords of such a backup restored on another account or machine stay unreadable
// there. With the lock on, panel.db holds the key wrapped under the lock password, so the
// backup's passwords open anywhere with that password.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/calendar_ops.h"
#include "core/app/config_ops.h"
#include "core/app/context.h"
#include "core/app/notifications.h"
#include "core/backup/archive.h"

namespace velmora {

// One archive as the page lists it.
struct BackupInfo {
  std::string Path;
  std::string Created;  // "created": local time "YYYY-MM-DD HH:MM:SS"
  std::int64_t Size = 0;
  // "kind": "manual", "auto" (the daily one) or "before-restore" (the data as it was before
  // a restore); "" for an archive put into the folder by hand
  std::string Kind;
  // "vaultLocked": the copy carries the vault's key wrapped under the lock password
  bool VaultLocked = false;
};
void to_json(Json& j, const BackupInfo& b);

// Thread contract: bound calls on any thread; the daily backup on the scheduler's thread.
// Every backup, restore and export runs alone (the part's own lock, taken with none of the
// App's locks held). Export and import block until the file dialog is answered.
class BackupOps {
 public:
  // How many daily backups stay; the oldest beyond that is removed.
  static constexpr int kKeepDaily = 14;

  // Removes what a run stopped in the middle of a backup or restore left in the data folder.
  // `reloadAfterRestore` is called once a restore has put its databases in place, before the
  // events go out (the parts that hold data of the databases in memory read them again).
  BackupOps(AppContext& ctx, Notifications& notifs, ConfigOps& config, CalendarOps& calendar,
            std::function<void()> reloadAfterRestore = {}, std::string running = VELMORA_VERSION);

  // Writes a backup of the data folder into "backups"; the archive written.
  Result<BackupInfo> BackupNow();
  // The archives (*.tar.gz) in "backups", newest first; [] when there is no such folder.
  Result<std::vector<BackupInfo>> ListBackups();
  // Checks the archive (Unpack's checks, then integrity and schema version of both databases
  // and the decoding of config.json and the calendar), writes a "before-restore" backup of
  // the data as it is, and swaps the archive's data in: each file renamed over its own from
  // the data folder, the databases reopened, the configuration and calendar read again. Then
  // every event the page redraws on. A refusal (a Russian text) changes nothing.
  Status RestoreBackup(const std::string& path);
  // Asks where to save and writes a fresh backup there; what the dialog names the saved file
  // (its path, or in browser mode the address that downloads it), "" when cancelled.
  Result<std::string> ExportBackup();
  // Asks for an archive and checks it as RestoreBackup does, without changing anything; the
  // archive with the time its manifest gives (Path "" when cancelled). For the page to confirm
  // and then call RestoreBackup. Refused in browser mode, which has no open dialog.
  Result<BackupInfo> ImportBackup();

  // The scheduler's daily task: unless the setting is off or a daily backup of this day is
  // already in "backups" (an earlier run of the same day), writes one and removes the oldest
  // daily ones beyond kKeepDaily. Failures are logged.
  void dailyBackup(const LocalTime& now);

 private:
  // Writes an archive of the data folder at `target`.
  Status writeArchive(const std::string& target, const LocalTime& now);
  // A backup into "backups" under a name of the moment and kind.
  Result<BackupInfo> create(const LocalTime& now, std::string_view kind);
  // Unpacks into `staging` and checks everything a restore needs.
  Result<backup::Manifest> unpackChecked(const std::string& archive, const std::string& staging);
  // Names the checked copy's files and gives its folder the fixed name a later start looks
  // for; from then on the restore is carried to its end.
  Status prepareSwap(const std::string& staging, const backup::Manifest& manifest);
  // Renames what is left in the ready folder over the data folder's files, reloads what the
  // App holds of them, then removes the folder.
  Status swapIn(const std::string& ready);
  void announceRestore();

  AppContext& ctx_;
  Notifications& notifs_;
  ConfigOps& config_;
  CalendarOps& calendar_;
  std::function<void()> reloadAfterRestore_;
  const std::string running_;
  std::mutex mu_;  // one backup, restore or export at a time
};

}  // namespace velmora
