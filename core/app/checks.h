#pragma once
// The quick counterparty check of the home tab: validation of ИНН and ОГРН numbers and the
// public registers opened in the browser. Most registers take their query through a form
// (often behind a picture test), so the query goes to the clipboard for the officer to paste.

#include <string>

#include "core/app/context.h"
#include "core/egrul/egrul.h"

namespace velmora {

// Thread contract: bound calls on any thread; the part keeps no state. The openers may wait
// about half a second for a busy clipboard.
class CheckOps {
 public:
  explicit CheckOps(AppContext& ctx, egrul::RegisterHosts hosts = {});

  // The text, trimmed of blanks, validated; never fails.
  egrul::Validation ValidateNumber(const std::string& text);
  // A valid number to the clipboard, then the tax service's register search;
  // "номер не прошёл проверку" for anything else.
  Status EgrulOpen(const std::string& text);
  // The company directory's search for the text (the clipboard is not touched).
  Status ListOrgOpen(const std::string& text);
  // The text to the clipboard, then the bailiffs' enforcement database.
  Status FsspOpen(const std::string& text);
  // The text to the clipboard, then the arbitration courts' case index.
  Status CourtsOpen(const std::string& text);
  // The text to the clipboard, then the bankruptcy register's search for it and its previous
  // site, both opened whatever the first did; the first failure is returned.
  Status BankruptcyOpen(const std::string& text);
  // The openers above except EgrulOpen fail with "пустой запрос" for a blank text.

  // Puts the text on the clipboard (a failure is only logged, as "буфер обмена: %v") and
  // opens the address; the result of opening.
  Status openWithClipboard(const std::string& text, const std::string& address);

 private:
  AppContext& ctx_;
  const egrul::RegisterHosts hosts_;
};

}  // namespace velmora
