/*
 * Turns each dialog request into one FileChoice for dialogs_.Ask, whose result the two pick calls
 * return unchanged. SaveFile unwraps that result instead: an error is passed on, and a path fills
 * both fields of the SaveTarget.
 */
#include "host/gtk/gtk_dialogs.h"

namespace velmora::gtk {

namespace {

// Keeps the order given; an empty filter list stays an empty list.
std::vector<std::pair<std::string, std::string>> filtersOf(const std::vector<platform::FileFilter>& filters) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& f : filters) out.emplace_back(f.label, f.pattern);
  return out;
}

}  // namespace

Result<std::string> GtkDialogs::PickFolder(const std::string& title) {
  return dialogs_.Ask({FileChoice::Kind::Folder, title, "", {}});
}

Result<std::string> GtkDialogs::PickFile(const std::string& title, const std::vector<platform::FileFilter>& filters) {
  return dialogs_.Ask({FileChoice::Kind::OpenFile, title, "", filtersOf(filters)});
}

Result<platform::SaveTarget> GtkDialogs::SaveFile(const std::string& title, const std::string& suggestedName,
                                                  const std::vector<platform::FileFilter>& filters) {
  auto path = dialogs_.Ask({FileChoice::Kind::SaveFile, title, suggestedName, filtersOf(filters)});
  if (!path) return Fail(path.error());
  return platform::SaveTarget{*path, *path};
}

}  // namespace velmora::gtk
