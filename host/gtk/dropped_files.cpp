#include "host/gtk/dropped_files.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

namespace velmora::gtk {

namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFree>;

// The last element of the URI's path, unescaped, for a message; the URI itself if it has none.
std::string displayName(const std::string& uri) {
  std::string_view rest(uri);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const auto slash = rest.rfind('/');
  const std::string last(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
  GString_ plain(g_uri_unescape_string(last.c_str(), nullptr));
  if (!plain || !*plain || !g_utf8_validate(plain.get(), -1, nullptr)) return uri;
  return plain.get();
}

// The path of a "file:" URI of this machine; nothing for another host or a malformed one.
std::optional<std::string> pathOfFileUri(const std::string& uri) {
  gchar* host = nullptr;
  GString_ file(g_filename_from_uri(uri.c_str(), &host, nullptr));
  GString_ hostOwner(host);
  if (!file || (host && *host != '\0' && g_ascii_strcasecmp(host, "localhost") != 0)) return std::nullopt;
  return std::string(file.get());
}

}  // namespace

std::optional<std::string> GioLocalPath(const std::string& uri) {
  GFile* file = g_file_new_for_uri(uri.c_str());
  GString_ path(file ? g_file_get_path(file) : nullptr);
  if (file) g_object_unref(file);
  if (!path) return std::nullopt;
  return std::string(path.get());
}

DroppedFiles FilesFromUriList(std::string_view uriList, const LocalPathOfUri& localPathOf) {
  DroppedFiles out;
  std::size_t pos = 0;
  while (pos < uriList.size()) {
    auto end = uriList.find('\n', pos);
    if (end == std::string_view::npos) end = uriList.size();
    std::string_view line = uriList.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;

    const std::string uri(line);
    GString_ scheme(g_uri_parse_scheme(uri.c_str()));
    std::optional<std::string> path;
    if (scheme && g_ascii_strcasecmp(scheme.get(), "file") == 0) {
      path = pathOfFileUri(uri);
    } else if (scheme && localPathOf) {
      path = localPathOf(uri);
      // Only an absolute path of this machine is a file the core can copy.
      if (path && (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos)) path.reset();
    }
    if (!path) {
      out.refused.push_back(displayName(uri));
    } else if (std::ranges::find(out.paths, *path) == out.paths.end()) {
      out.paths.push_back(std::move(*path));
    }
  }
  return out;
}

}  // namespace velmora::gtk
