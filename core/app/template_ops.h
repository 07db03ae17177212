#pragma once
// The templates grid of the home tab: the current profile's document templates, added by
// dropping files, renamed, deleted, opened, copied to the desktop or the clipboard, and served
// to the page under "/tplfile/<id>" so that a template can be dragged out of the panel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/bridge.h"
#include "core/app/context.h"
#include "core/templates/manager.h"

namespace velmora {

// Thread contract: bound calls and serveTemplateFile on any thread, many at once.
class TemplateOps {
 public:
  explicit TemplateOps(AppContext& ctx);

  // The current profile's templates, by name.
  Result<std::vector<Template>> ListTemplates();
  // Copies every file into the templates folder for the current profile. "templates:changed"
  // when at least one was added; the failures' texts joined with "; " (and logged as
  // "drag-in: …") when any failed; one failure never stops the others.
  Status AddTemplates(const std::vector<std::string>& paths);
  // Renames a template and its file. "templates:changed".
  Status RenameTemplate(std::int64_t id, const std::string& name);
  // Deletes a template and its file. "templates:changed".
  Status DeleteTemplate(std::int64_t id);
  // Opens the template's file with the desktop's handler.
  Status OpenTemplate(std::int64_t id);
  // Copies the file to the user's desktop folder (as `xdg-user-dir DESKTOP` names it, else
  // ~/Desktop; not created) under a free name; the copy's path.
  Result<std::string> CopyTemplateToDesktop(std::int64_t id);
  // Puts the file on the clipboard as a file to paste as a copy.
  Status CopyTemplateToClipboard(std::int64_t id);
  // The templates folder as a "file://" address ending in "/"; the desktop window's page
  // appends a file name to offer a template to a file manager when a tile is dragged out.
  std::string TemplatesFolderURI();

  // The answer to a "/tplfile/<id>" path (decoded, without its query): the template file of
  // any profile as a download; 400 "bad id" when the rest is not a decimal id, 404 "not
  // found" without such a row (or when its stored name would lead out of the folder), 500
  // "unreadable" (logged) when the file cannot be read. Reads nothing outside the folder.
  [[nodiscard]] ServedFile serveTemplateFile(std::string_view path) const;

 private:
  // The row's file path, read by id.
  Result<std::string> filePath(std::int64_t id);

  AppContext& ctx_;
  templates::Manager tpl_;
};

}  // namespace velmora
