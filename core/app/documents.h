#pragma once
// The documents tab: awaited documents (requests sent, answers awaited) with their checklists.

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/context.h"

namespace velmora {

// Thread contract: bound calls on any thread.
class DocOps {
 public:
  explicit DocOps(AppContext& ctx);

  // The current profile's awaited documents, newest request first.
  Result<std::vector<Doc>> ListDocs();
  // Saves a record; one with id 0 is created in the current profile, whatever profile it
  // names. "docs:changed".
  Status SaveDoc(Doc doc);
  // Marks a record received (keeping the first date of receipt) or not. "docs:changed".
  Status SetDocReceived(std::int64_t id, bool received);
  // "docs:changed".
  Status DeleteDoc(std::int64_t id);
  // Replaces a record's checklist; no event (the page already shows it).
  Status SetDocChecklist(std::int64_t id, const std::vector<ChecklistItem>& checklist);

 private:
  AppContext& ctx_;
};

}  // namespace velmora
