#include "host/gtk/dropped_files.h"

#include <glib.h>

#include <algorithm>

namespace velmora::gtk {

std::vector<std::string> LocalPathsFromUriList(std::string_view uriList) {
  std::vector<std::string> paths;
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
    gchar* host = nullptr;
    gchar* file = g_filename_from_uri(uri.c_str(), &host, nullptr);
    const bool local = file && (!host || *host == '\0' || g_ascii_strcasecmp(host, "localhost") == 0);
    if (local && std::ranges::find(paths, std::string_view(file)) == paths.end()) paths.emplace_back(file);
    g_free(file);
    g_free(host);
  }
  return paths;
}

}  // namespace velmora::gtk
