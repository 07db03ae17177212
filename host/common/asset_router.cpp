/*
 * Answers the page's requests by path: template files go to a callback, one path returns a script
 * generated from the operation table and the event list, and anything else is looked up in the
 * embedded files. The script is put together once, when the router is built, so operations named
 * later would not appear in it. Content types follow from the file name's extension. A separate
 * helper builds the header value that offers a file as a download.
 */
#include "host/common/asset_router.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/app/app.h"
#include "core/app/events.h"
#include "core/base/json.h"
#include "core/base/text.h"

namespace velmora::host {

namespace {

constexpr std::string_view kTemplatePrefix = "/tplfile/";

ServedFile notFound() {
  return ServedFile{404, "text/plain; charset=utf-8", "не найдено"};
}

}  // namespace

// The returned function holds a reference to the App's templates, so the App must outlive it and
// any router given it.
TemplateFileServer TemplateServerOf(App& app) {
  return [&templates = app.templates()](std::string_view path) { return templates.serveTemplateFile(path); };
}

Result<EmbeddedTree> FrontendAssets() {
  return CheckFrontend(embedded_frontend());
}

// Serve answers "/" with index.html, so a tree without it is refused here rather than met with a
// 404 later.
Result<EmbeddedTree> CheckFrontend(EmbeddedTree files) {
  if (!files.find("index.html")) return Fail("во встроенных файлах нет index.html");
  return files;
}

std::string OperationsScript(const std::vector<std::string>& names) {
  // JSON is valid JavaScript; ASCII-only output keeps the script independent of its charset.
  const Json list(names);
  return "window.Velmora = window.Velmora || {};\nwindow.Velmora.__ops = " +
         list.dump(-1, ' ', true, Json::error_handler_t::replace) + ";\n";
}

// Assigns to window.Velmora without creating it, so this text has to follow that of
// OperationsScript, as in the constructor below.
std::string EventsScript() {
  Json names = Json::array();
  for (const Event event : kEvents) names.push_back(EventName(event));
  return "window.Velmora.__events = " + names.dump(-1, ' ', true, Json::error_handler_t::replace) + ";\n";
}

AssetRouter::AssetRouter(EmbeddedTree files, const OperationTable& operations, TemplateFileServer templates)
    : files_(files),
      operationsScript_(OperationsScript(operations.OperationNames()) + EventsScript()),
      templates_(std::move(templates)) {}

bool AssetRouter::IsTemplatePath(std::string_view path) {
  return path.size() >= kTemplatePrefix.size() && path.starts_with(kTemplatePrefix);
}

std::string AssetRouter::ContentTypeFor(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      // Module scripts are refused under any type but a JavaScript one.
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"json", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
  }};
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
  // 3, so the name has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // Lower-cased so that "LOGO.PNG" is found as "png".
  const std::string ext = ToLowerUtf8(name.substr(dot + 1));
  const auto it =
      std::ranges::find(kTypes, std::string_view(ext), &std::pair<std::string_view, std::string_view>::first);
  return it == kTypes.end() ? "application/octet-stream" : std::string(it->second);
}

// Template paths and the generated script are tried before the embedded files, so an embedded file
// under such a path is not reached.
ServedFile AssetRouter::Serve(std::string_view path) const {
  if (IsTemplatePath(path)) return templates_ ? templates_(path) : notFound();
  if (path == kOperationsScript) return ServedFile{200, ContentTypeFor(path), operationsScript_};
  if (path.empty() || path == "/") path = "/index.html";
  if (!path.starts_with('/')) return notFound();
  const std::string_view name = path.substr(1);
  const auto data = files_.find(name);
  if (!data) return notFound();
  return ServedFile{200, ContentTypeFor(name), std::string(*data)};
}

// "attachment" with the file name twice: plain ASCII for old clients, and the UTF-8 name
// percent-encoded (RFC 6266) for the rest.
std::string ContentDisposition(std::string_view name) {
  // For "я 1.txt" the loop gives ascii "_ 1.txt" and encoded "%D1%8F%201.txt". Quotes, backslashes
  // and control characters become "_" in the first, since they would end or break the quoted
  // string.
  std::string ascii, encoded;
  for (const char ch : name) {
    // Where char is signed, bytes from 0x80 up are negative: they would fail the range tests and
    // give a wrong index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                       c == '-' || c == '_';
    // One "_" for each character the plain name cannot carry (UTF-8 continuation bytes add none).
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      ascii += ch;
    } else if (c < 0x80 || c >= 0xC0) {
      ascii += '_';
    }
    if (plain) {
      encoded += ch;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}


}  // namespace velmora::host
