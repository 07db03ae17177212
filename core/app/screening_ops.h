#pragma once
// The official lists as the page sees them: the live check of the counterparty box, the
// check journal with the officer's decisions and its export, the import of each list's file
// (by path, or as the bytes the browser-mode page read), the watched clients re-checked on
// every new edition, and the batch check of a client file.

#include <cstdint>
#include <string>

#include "core/app/context.h"
#include "core/app/notifications.h"
#include "core/screening/screener.h"

namespace velmora {

// The notification card of a re-check: one card, whatever the number of hits (reminder
// notes take -10000 and below).
inline constexpr std::int64_t kScreeningNoteCycle = -9000;

// A list older than this many days is flagged in the settings and in the check's answer.
inline constexpr int kListStaleDays = 7;

// Thread contract: bound calls on any thread; checks run in parallel, imports one at a time
// (the screener's lock); the file operations block until their dialog is answered.
class ScreeningOps {
 public:
  // Loads the stored lists (a failure is logged and leaves them empty).
  ScreeningOps(AppContext& ctx, Notifications& notifs);

  // The live check: {"editions", "stale", "hits": [...]}; not recorded.
  Result<Json> ScreeningCheck(const std::string& text, const std::string& birthDate, const std::string& inn);
  // The same check recorded in the journal; the journal record with its candidates' ids.
  Result<Json> ScreeningRecordCheck(const std::string& text, const std::string& birthDate, const std::string& inn);
  // "совпадение подтверждено", "ложное срабатывание" or "" (undecided) with a comment.
  Status ScreeningDecide(std::int64_t candidateId, const std::string& decision, const std::string& comment);
  // The checks between the dates (YYYY-MM-DD or ""), newest first, at most 300.
  Result<Json> ScreeningJournal(const std::string& from, const std::string& to);
  // Asks where to save and writes the journal between the dates as CSV; what the dialog
  // names the file, "" when cancelled.
  Result<std::string> ExportScreeningJournal(const std::string& from, const std::string& to);

  // Each list with its edition, counts and whether it is older than kListStaleDays.
  Result<Json> ScreeningLists();
  // Imports a list file (an empty path asks for it; null when cancelled), re-checks the
  // watched clients against what the edition added, and sends "screening:changed".
  Result<Json> ImportScreeningFile(const std::string& path);
  // The same for the file's bytes in base64, read by the browser-mode page.
  Result<Json> ImportScreeningData(const std::string& base64);

  // The watched clients of the current profile.
  Result<Json> ListWatchedClients();
  // One client from a check; its id.
  Result<std::int64_t> WatchClient(const std::string& name, const std::string& birthDate, const std::string& inn,
                                   const std::string& ogrn);
  Status DeleteWatchedClient(std::int64_t id);
  // A client CSV (empty path: the open dialog; 0 when cancelled) or its bytes in base64; the
  // number of clients added.
  Result<int> ImportWatchedClients(const std::string& path);
  Result<int> ImportWatchedClientsData(const std::string& base64);

  // A client CSV checked against the lists in use; the report is saved where the officer
  // says. The path of the input (empty: the open dialog) or its bytes in base64.
  Result<std::string> BatchCheckFile(const std::string& path);
  Result<std::string> BatchCheckData(const std::string& base64);

  // Reads the lists again (after a backup was restored).
  void reload();
  screening::Screener& screener() { return screener_; }

 private:
  Result<Json> importBytes(std::string bytes);
  Result<int> addClients(std::string_view bytes);
  Result<std::string> batch(std::string_view bytes);
  Result<screening::CheckRecord> record(const std::string& source, const std::string& text,
                                        const std::string& birthDate, const std::string& inn,
                                        const std::vector<screening::Hit>& hits, std::int64_t profileId);
  void recheck(const screening::ImportResult& imported);
  Json listsJson(const std::vector<screening::ListInfo>& lists);
  bool anyStale(const std::vector<screening::ListInfo>& lists);

  AppContext& ctx_;
  Notifications& notifs_;
  screening::Screener screener_;
};

}  // namespace velmora
