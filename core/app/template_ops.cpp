/*
 * Carries out the page's actions on document templates, which live as rows in ctx_.store and as
 * files managed by tpl_, built over the same store. Actions on one file go from the id to the row,
 * from the row to a path, and then to the shell, the clipboard or an HTTP-like answer. Adding,
 * renaming and deleting send TemplatesChanged only after something has really changed.
 */
#include "core/app/template_ops.h"

#include <charconv>
#include <utility>

#include "core/logging/logging.h"
#include "core/paths/files.h"

namespace velmora {

namespace {

constexpr std::string_view kPrefix = "/tplfile/";

ServedFile plain(int status, std::string_view text) {
  return ServedFile{status, "text/plain; charset=utf-8", std::string(text) + "\n"};
}

// The rest of the path as a decimal id, an optional sign included; nothing else.
std::optional<std::int64_t> parseId(std::string_view text) {
  // std::from_chars accepts a minus sign but not a plus, so the plus is dropped first.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t id = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, id);
  // from_chars stops at the first foreign character, so "12a" parses as 12 and is refused because
  // ptr is short of the end. A number too large for 64 bits fails through ec.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return id;
}

}  // namespace

TemplateOps::TemplateOps(AppContext& ctx) : ctx_(ctx), tpl_(ctx.paths.TemplatesDir(), ctx.store) {}

Result<std::vector<Template>> TemplateOps::ListTemplates() {
  return ctx_.store.ListTemplates(ctx_.currentProfile());
}

Status TemplateOps::AddTemplates(const std::vector<std::string>& paths) {
  // Read once, so all the files of one drop go to the same profile even if it is switched
  // meanwhile.
  const std::int64_t profile = ctx_.currentProfile();
  int added = 0;
  std::string failures;
  for (const std::string& path : paths) {
    if (auto tpl = tpl_.AddFromPath(profile, path)) {
      ++added;
    } else {
      if (!failures.empty()) failures += "; ";
      failures += tpl.error().message;
    }
  }
  // Comes before the failure check: with two files added and one refused, the page gets both the
  // event and the error.
  if (added > 0) ctx_.emit(Event::TemplatesChanged);
  if (failures.empty()) return Ok();
  logging::Errorf("drag-in: {}", failures);
  return Fail(failures);
}

Status TemplateOps::RenameTemplate(std::int64_t id, const std::string& name) {
  VELMORA_TRY(tpl_.Rename(id, name));
  ctx_.emit(Event::TemplatesChanged);
  return Ok();
}

Status TemplateOps::DeleteTemplate(std::int64_t id) {
  VELMORA_TRY(tpl_.Delete(id));
  ctx_.emit(Event::TemplatesChanged);
  return Ok();
}

Result<std::string> TemplateOps::filePath(std::int64_t id) {
  auto tpl = ctx_.store.GetTemplate(id);
  if (!tpl) return Fail(tpl.error());
  return tpl_.Path(*tpl);
}

Status TemplateOps::OpenTemplate(std::int64_t id) {
  auto path = filePath(id);
  if (!path) return Fail(path.error());
  return ctx_.desktop.shell.Open(*path);
}

Result<std::string> TemplateOps::CopyTemplateToDesktop(std::int64_t id) {
  auto desktop = ctx_.desktop.folders.DesktopFolder();
  if (!desktop) return Fail(desktop.error());
  return tpl_.CopyTo(id, *desktop);
}

Status TemplateOps::CopyTemplateToClipboard(std::int64_t id) {
  auto path = filePath(id);
  if (!path) return Fail(path.error());
  return ctx_.desktop.clipboard.SetFileCopy(*path);
}

std::string TemplateOps::TemplatesFolderURI() {
  std::string uri = templates::FileURI(tpl_.Dir());
  if (!uri.ends_with('/')) uri += '/';
  return uri;
}

ServedFile TemplateOps::serveTemplateFile(std::string_view path) const {
  if (!path.starts_with(kPrefix)) return plain(400, "bad id");
  const auto id = parseId(path.substr(kPrefix.size()));
  if (!id) return plain(400, "bad id");
  auto tpl = ctx_.store.GetTemplate(*id);
  if (!tpl) return plain(404, "not found");
  auto file = tpl_.Path(*tpl);
  // A path the manager refuses gets the same 404 as a missing row; only a failed read is logged
  // and answered with 500.
  if (!file) return plain(404, "not found");
  auto body = files::ReadRegularFile(*file);
  if (!body) {
    logging::Errorf("tplfile {}: {}", *id, body.error().message);
    return plain(500, "unreadable");
  }
  return ServedFile{200, "application/octet-stream", std::move(*body), tpl->File};
}

}  // namespace velmora
