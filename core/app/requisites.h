#pragma once
// The requisites book of the current profile: companies, each with its ordered lines of
// bilingual details and section headings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/context.h"
#include "core/app/kept_list.h"
#include "core/app/views.h"

namespace velmora {

// Thread contract: bound calls on any thread. Every change but a reordering sends
// "requisites:changed".
class RequisiteOps {
 public:
  explicit RequisiteOps(AppContext& ctx);

  // The current profile's companies in order, each with its members followed by
  // "requisites", its lines in order; any failure fails all.
  Result<JsonText> ListCompanies();
  // Adds a company (name trimmed, not empty) with the standard template of lines.
  Status AddCompany(const std::string& name);
  Status RenameCompany(std::int64_t id, const std::string& name);
  // Deletes a company with all its lines.
  Status DeleteCompany(std::int64_t id);
  // Appends a line "Новый реквизит" / "New field".
  Status AddRequisite(std::int64_t companyId);
  // Appends a section heading "Новый раздел".
  Status AddSection(std::int64_t companyId);
  // Moves a line by `step` places (exchanging it with the line there); a move past either end
  // changes nothing and succeeds.
  Status MoveRequisite(std::int64_t id, int step);
  // Stores the order of a company's lines as the page shows it; no event.
  Status ReorderRequisites(const std::vector<std::int64_t>& ids);
  // Saves the two names and two values of a line by its id.
  Status SaveRequisite(const Requisite& requisite);
  Status DeleteRequisite(std::int64_t id);

 private:
  // Sends the event after a successful change.
  Status changed(Status status);

  // The texts of the companies `ids` that exist, into `texts`.
  Status writeCompanies(const std::vector<std::int64_t>& ids, ItemTexts& texts);

  AppContext& ctx_;
  struct BookKey {
    std::uint64_t data = 0;
    std::int64_t profile = 0;
    friend bool operator==(const BookKey&, const BookKey&) = default;
  };
  // Each company's text depends on its own rows alone, counted in the file of the time.
  KeptList<BookKey, std::uint32_t> book_;
};

}  // namespace velmora
