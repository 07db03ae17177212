#pragma once
// The journal of completed steps, the officer's evidence of when each control step was done,
// as a list and as a CSV file that a spreadsheet program opens directly.

#include <string>
#include <vector>

#include "core/app/context.h"

namespace velmora {

// The whole export file: byte order mark, header and one line per entry, each ended by CR LF.
std::string JournalCSV(const std::vector<JournalEntry>& entries);

// Thread contract: bound calls on any thread; the export blocks until the save dialog is
// answered.
class JournalOps {
 public:
  explicit JournalOps(AppContext& ctx);

  // The current profile's journal, newest fact date first.
  Result<std::vector<JournalEntry>> ListJournal();
  // Asks where to save and writes the current profile's journal there as CSV; what the
  // dialog names the saved file (its path, or in browser mode the address that downloads
  // it), or "" when the user cancelled.
  Result<std::string> ExportJournalCSV();

 private:
  AppContext& ctx_;
};

}  // namespace velmora
