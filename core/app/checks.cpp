/*
 * Turns typed text into a trimmed query or a validated number and opens a register address built
 * from hosts_. Every opener but ListOrgOpen goes through openWithClipboard, which fills the
 * clipboard before the browser opens. Blank text or a refused number returns before either is
 * touched.
 */
#include "core/app/checks.h"

#include <utility>

#include "core/base/text.h"
#include "core/logging/logging.h"

namespace velmora {

namespace {

// The trimmed query of a register search; "пустой запрос" when nothing is left.
Result<std::string> query(const std::string& text) {
  std::string q = Trim(text);
  if (q.empty()) return Fail("пустой запрос");
  return q;
}

}  // namespace

CheckOps::CheckOps(AppContext& ctx, egrul::RegisterHosts hosts) : ctx_(ctx), hosts_(std::move(hosts)) {}

egrul::Validation CheckOps::ValidateNumber(const std::string& text) {
  return egrul::Validate(Trim(text));
}

Status CheckOps::EgrulOpen(const std::string& text) {
  // The same trimmed string is validated and copied, so blanks around a number neither spoil the
  // check nor get pasted.
  const std::string number = Trim(text);
  if (!egrul::Validate(number).Valid) return Fail("номер не прошёл проверку");
  return openWithClipboard(number, egrul::EgrulAddress(hosts_));
}

Status CheckOps::ListOrgOpen(const std::string& text) {
  auto q = query(text);
  if (!q) return Fail(q.error());
  return ctx_.desktop.shell.Open(egrul::ListOrgAddress(hosts_, *q));
}

Status CheckOps::FsspOpen(const std::string& text) {
  auto q = query(text);
  if (!q) return Fail(q.error());
  return openWithClipboard(*q, egrul::FsspAddress(hosts_));
}

Status CheckOps::CourtsOpen(const std::string& text) {
  auto q = query(text);
  if (!q) return Fail(q.error());
  return openWithClipboard(*q, egrul::CourtsAddress(hosts_));
}

Status CheckOps::BankruptcyOpen(const std::string& text) {
  auto q = query(text);
  if (!q) return Fail(q.error());
  Status first = openWithClipboard(*q, egrul::BankruptcySearchAddress(hosts_, *q));
  // This address carries no query, so here the text must come from the clipboard filled by the
  // call above.
  Status second = ctx_.desktop.shell.Open(egrul::BankruptcyOldAddress(hosts_));
  // If both openings fail, the second error is dropped; if the first succeeds, the second decides
  // the result.
  return first ? second : first;
}

Status CheckOps::openWithClipboard(const std::string& text, const std::string& address) {
  // The register opens all the same; the officer then types the query.
  if (auto st = ctx_.desktop.clipboard.SetText(text); !st)
    logging::Errorf("буфер обмена: {}", st.error().message);
  return ctx_.desktop.shell.Open(address);
}

}  // namespace velmora
