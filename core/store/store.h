#pragma once
// The Store: the single access object for panel.db (every per-profile record, the tracks,
// the key-value table) and requisites.db (the requisites book).
//
// Thread contract: every operation may be called from any thread. Each database has one
// connection; its statements and transactions run one at a time (see db.h). SQLite's error
// texts are passed on unchanged; the Russian messages are the store's own validation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/result.h"
#include "core/store/db.h"
#include "core/store/journal.h"
#include "core/store/profile.h"
#include "core/store/records.h"
#include "core/store/requisites.h"
#include "core/store/simple_reminder.h"
#include "core/store/track.h"
#include "core/store/vault.h"
#include "core/store/vault_wrap.h"

namespace velmora {

struct StoreOptions {
  const Clock* clock = nullptr;          // nullptr: the system clock
  VaultKeySource* vaultKeys = nullptr;   // nullptr: vault passwords cannot be encrypted
  // The cost of deriving the key that wraps the vault's key from the lock password.
  vault_wrap::KdfParams vaultKdf = vault_wrap::kDefaultKdf;
};

// Whether the file is a sound database this program can take over: PRAGMA integrity_check
// says "ok" and its schema version is not newer than this program's. SQLite's error, or a
// Russian refusal that says which test failed. Opens the file read-write (a journal left
// with it is rolled back).
Status CheckDatabaseFile(const std::string& path);

// Whether the panel.db file holds the vault's key wrapped under a lock password (a copy whose
// passwords open anywhere with that password); SQLite's error. Opens the file read-only.
Result<bool> HasWrappedVaultKey(const std::string& panelDbPath);

class Store {
 public:
  // Opens panel.db at the path and requisites.db beside it, and runs the migration.
  // A failure leaves no database open.
  static Result<std::unique_ptr<Store>> Open(const std::string& panelDbPath, StoreOptions options = {});
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Closes requisites.db, then panel.db; returns the result of the latter.
  Status Close();

  // ---- backups ----
  // Copies both databases into new files through SQLite's online backup, each holding every
  // write committed before its copy began (see Db::BackupTo).
  Status BackupTo(const std::string& panelCopy, const std::string& requisitesCopy);
  // Puts the staged files (database files in the data folder, checked by CheckDatabaseFile)
  // in place of panel.db and requisites.db and runs the migration on them. Calls made
  // meanwhile wait for each database's swap. An empty path keeps that database.
  Status ReplaceDatabases(const std::string& panelStaged, const std::string& requisitesStaged);

  // ---- key-value table and profiles ----
  // An absent key reads as the empty text.
  Result<std::string> GetKV(const std::string& key);
  Status SetKV(const std::string& key, const std::string& value);
  // The values of those of the keys that exist, read in one query (absent keys are left out).
  Result<std::map<std::string, std::string>> GetKVs(const std::vector<std::string>& keys);
  // Sets every key to the value in one statement: all of them or, on failure, none.
  Status SetKVs(const std::vector<std::string>& keys, const std::string& value);

  Result<std::vector<Profile>> ListProfiles();
  Result<std::int64_t> AddProfile(const std::string& name);
  Status RenameProfile(std::int64_t id, const std::string& name);
  // Deletes the profile and every row it owns in both databases; returns the names of its
  // template files (the caller removes the files).
  Result<std::vector<std::string>> DeleteProfile(std::int64_t id);
  // The profile's name; the empty text when there is no such profile or the read fails.
  std::string ProfileName(std::int64_t id);
  Result<std::int64_t> FirstProfileID();
  // The current local time as YYYY-MM-DD HH:MM.
  [[nodiscard]] std::string Now() const;
  [[nodiscard]] std::string Today() const;

  // ---- deadline tracks ----
  // Saves the track with its steps, reminders and outcomes in one transaction. The record is
  // changed in place (name trimmed, notify time defaulted, step Ords renumbered, ID set).
  Result<std::int64_t> SaveTrackFull(Track& track);
  Result<std::vector<Track>> ListTracks(std::int64_t profileId);
  // Every track of every profile with its steps, in id order, read in a fixed handful of
  // queries (the scheduler's scan).
  Result<std::vector<Track>> ListAllTracks();
  Result<Track> GetTrack(std::int64_t id);
  // The tracks `ids` that exist, in id order.
  Result<std::vector<Track>> GetTracks(const std::vector<std::int64_t>& ids);
  // The tracks of ListTracks with their revisions (see schema.h).
  Result<std::vector<RowRevision>> ListTrackRevisions(std::int64_t profileId);
  Status DeleteTrack(std::int64_t id);

  // Every open cycle of every profile, by id.
  Result<std::vector<TrackCycle>> ListActiveTrackCycles();
  // The newest open cycle of the track, or nothing.
  Result<std::optional<TrackCycle>> ActiveTrackCycle(std::int64_t trackId);
  Result<std::int64_t> NewTrackCycle(std::int64_t trackId, const std::string& startedOn);
  Status SetCycleCurOrd(std::int64_t cycleId, int ord);
  Status CloseTrackCycle(std::int64_t cycleId);
  Result<std::optional<CycleStep>> GetCycleStep(std::int64_t cycleId, int ord);
  // Every per-step row of every open cycle, ordered by cycle id and position.
  Result<std::vector<CycleStep>> ListOpenCycleSteps();
  // Plans the position: its row's plan date and the date it was counted from ("" when the date
  // was typed into the step), inserting the row when the cycle reaches the position first.
  Status UpsertCycleStepPlan(std::int64_t cycleId, int ord, const std::string& planDate,
                             const std::string& planBase = "");
  // Moves the plan date of a row not yet done from `from` to `to`; fails when the row no longer
  // holds `from` (planned again or completed meanwhile), so a stale move never overwrites.
  Status MoveCycleStepPlan(std::int64_t rowId, const std::string& from, const std::string& to);
  Status MarkCycleStepDone(std::int64_t cycleId, int ord, const std::string& actualDate);
  Status SetCycleStepNotified(std::int64_t cycleId, int ord, const std::string& day);
  // Sets last_notified = day on the per-step rows with these row ids, in one statement: all
  // of them or, on failure, none.
  Status SetCycleStepsNotified(const std::vector<std::int64_t>& rowIds, const std::string& day);
  // Saves every track as SaveTrackFull does and sets doneKey to "1", all in one transaction,
  // so a one-time conversion is either wholly done and marked or leaves nothing behind. The
  // first track that fails validation or writing rolls everything back.
  Status ImportTracks(std::vector<Track>& tracks, const std::string& doneKey);

  // ---- legacy rules and journal ----
  Result<std::vector<Rule>> ListRules();
  Status AddJournal(std::int64_t profileId, std::int64_t trackId, const std::string& trackName,
                    const std::string& event, const std::string& factDate);
  // Newest fact first, then newest id first.
  Result<std::vector<JournalEntry>> ListJournal(std::int64_t profileId);

  // ---- simple reminders ----
  Result<std::vector<SimpleReminder>> ListReminders(std::int64_t profileId);
  Result<std::vector<SimpleReminder>> ListAllReminders();
  // ListAllReminders narrowed to the rows whose stored item list mentions the date text
  // (YYYY-MM-DD), so a scan for one day parses only those; callers still check each item.
  Result<std::vector<SimpleReminder>> ListRemindersMentioning(const std::string& date);
  Result<std::int64_t> SaveReminder(const SimpleReminder& reminder);
  Status DeleteReminder(std::int64_t id);

  // ---- tiles ----
  Result<std::vector<Tile>> ListTiles(std::int64_t profileId);
  Result<std::int64_t> AddTile(std::int64_t profileId, const std::string& kind, const std::string& name,
                               const std::string& target);
  Status UpdateTile(std::int64_t id, const std::string& name, const std::string& target);
  Status DeleteTile(std::int64_t id);

  // ---- notes ----
  Result<std::vector<Note>> ListNotes(std::int64_t profileId);
  Result<std::vector<Note>> SearchNotes(std::int64_t profileId, const std::string& query);
  Result<Note> GetNote(std::int64_t id);
  Result<std::int64_t> AddNote(std::int64_t profileId, const std::string& title);
  Status SaveNote(std::int64_t id, const std::string& title, const std::string& content);
  Status DeleteNote(std::int64_t id);

  // ---- templates (rows only; the files are the template manager's) ----
  Result<std::vector<Template>> ListTemplates(std::int64_t profileId);
  Result<Template> GetTemplate(std::int64_t id);
  Result<std::int64_t> AddTemplate(std::int64_t profileId, const std::string& name, const std::string& file);
  Status RenameTemplate(std::int64_t id, const std::string& name, const std::string& file);
  Status DeleteTemplate(std::int64_t id);

  // ---- awaited documents ----
  Result<std::vector<Doc>> ListDocs(std::int64_t profileId);
  Result<std::int64_t> SaveDoc(const Doc& doc);
  Status SetDocChecklist(std::int64_t id, const std::vector<ChecklistItem>& checklist);
  Status SetDocReceived(std::int64_t id, bool received);
  Status DeleteDoc(std::int64_t id);

  // ---- requisites book (requisites.db) ----
  Result<std::vector<Company>> ListCompanies(std::int64_t profileId);
  Result<std::int64_t> AddCompany(std::int64_t profileId, const std::string& name);
  Status RenameCompany(std::int64_t id, const std::string& name);
  Status DeleteCompany(std::int64_t id);
  Result<std::vector<Requisite>> ListRequisites(std::int64_t companyId);
  // The whole book of a profile in one read, as the page draws it: each company in the order
  // of ListCompanies, followed by its lines in the order of ListRequisites. The values passed
  // are reused from row to row: the book is read on every change and may hold tens of
  // thousands of lines.
  Status ReadBook(std::int64_t profileId, const std::function<void(const Company&)>& onCompany,
                  const std::function<void(const Requisite&)>& onLine);
  // The same for the companies `ids` (of any profile), in the book's order; ids of no company
  // are passed over.
  Status ReadCompanies(const std::vector<std::int64_t>& ids,
                       const std::function<void(const Company&)>& onCompany,
                       const std::function<void(const Requisite&)>& onLine);
  // The companies of ListCompanies with their revisions (see schema.h).
  Result<std::vector<RowRevision>> ListCompanyRevisions(std::int64_t profileId);
  Result<std::int64_t> AddRequisite(std::int64_t companyId, const std::string& nameRu, const std::string& nameEn);
  Result<std::int64_t> AddSection(std::int64_t companyId, const std::string& name);
  Status UpdateRequisite(const Requisite& requisite);
  Status DeleteRequisite(std::int64_t id);
  Status MoveRequisite(std::int64_t id, int step);
  Status ReorderRequisites(const std::vector<std::int64_t>& ids);

  // ---- password vault ----
  Result<std::vector<VaultEntry>> ListVault(std::int64_t profileId);
  Result<std::int64_t> SaveVaultEntry(const VaultEntry& entry);
  Status DeleteVaultEntry(std::int64_t id);
  Status MoveVaultEntry(std::int64_t id, int step);
  Status WipeVault();

  // ---- the vault's lock (vault.cpp says where the key lives in each state) ----
  // Whether a lock password is set; the read's error.
  Result<bool> VaultLockEnabled();
  // Whether a lock is set and its key is not in memory; a lock that cannot be read counts as
  // locked.
  bool VaultLocked();
  // Wipes the key from memory; whether it held one (the vault was open).
  bool LockVault();
  // Without a lock: wraps the data key under the password, takes it out of the system's key
  // store and keeps it in memory (the vault stays open). With a lock: wraps the key in memory
  // under the new password, "хранилище заблокировано" when the vault is locked. "пароль не
  // может быть пустым"; an error of the key store or the database changes nothing.
  Status SetVaultPassword(const std::string& password);
  // Opens the lock: true when the key is in memory (also when no lock is set), false on a
  // wrong password; an error when the wrapped key is damaged or a store fails. A lock of an
  // earlier version is moved under the password here.
  Result<bool> UnlockVault(const std::string& password);
  // Whether the password opens the lock, without opening it: false without a lock and with a
  // damaged one; the read's error.
  Result<bool> CheckVaultPassword(const std::string& password);
  // Removes the lock with its password and gives the data key back to the system's key store
  // (the passwords move to the key that store already holds, if it holds one); false on a
  // wrong password and when no lock is set. The vault is then open without a key in memory.
  Result<bool> DisableVaultLock(const std::string& password);
  // Drops the lock and any key in memory without a password (the reset, after WipeVault).
  Status ClearVaultPassword();

  // The two connections, for the store's own parts and for tests that build fixtures.
  Db& panel() { return *db_; }
  Db& requisites() { return *reqDb_; }
  [[nodiscard]] const Clock& clock() const { return *clock_; }

 private:
  Store(std::unique_ptr<Db> db, std::unique_ptr<Db> reqDb, StoreOptions options);
  Status migrate();
  Status moveCompaniesToReqDB();

  std::unique_ptr<Db> db_;
  std::unique_ptr<Db> reqDb_;
  // The key that opens the passwords: the one in memory, else "хранилище заблокировано" with
  // a lock set, else the system's.
  Result<std::string> vaultDataKey();
  bool vaultReadable(const std::string& stored);
  Status sealVaultKey(const std::string& key, const std::string& password, const std::string& previousVerifier);

  const Clock* clock_;
  VaultKeySource* vaultKeys_;
  const vault_wrap::KdfParams vaultKdf_;
  std::mutex vaultMu_;  // taken before a database's lock, never inside one
  vault_wrap::SecretKey vaultKey_;  // guarded by vaultMu_; the data key while the vault is open
};

}  // namespace velmora
