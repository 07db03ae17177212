/*
 * Sorts addresses with GLib's URI parser: AppPathOf accepts those of the page's origin and gives
 * their decoded path, and IsExternalUri looks at the scheme alone. The two are independent and
 * keep no state.
 */
#include "host/gtk/app_uri.h"

#include <glib.h>

namespace velmora::gtk {

std::optional<std::string> AppPathOf(std::string_view uri) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return std::nullopt;
  std::optional<std::string> path;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool ours = scheme && g_ascii_strcasecmp(scheme, std::string(kAppScheme).c_str()) == 0 && host &&
                    g_ascii_strcasecmp(host, std::string(kAppHost).c_str()) == 0 && !g_uri_get_userinfo(parsed) &&
                    g_uri_get_port(parsed) == -1;
  if (ours) {
    // The parse left the path percent-encoded, so it is decoded exactly once: "/a%252Fb" gives
    // "/a%2Fb".
    const char* raw = g_uri_get_path(parsed);
    // Decoding refuses an encoded NUL (the third argument lists no other refused character).
    if (gchar* decoded = g_uri_unescape_string(raw && *raw ? raw : "/", nullptr)) {
      path = std::string(decoded);
      g_free(decoded);
    }
  }
  g_uri_unref(parsed);
  return path;
}

bool IsExternalUri(std::string_view uri) {
  const std::string text(uri);
  // An address without a scheme, such as "/index.html", gives null and is not external.
  gchar* scheme = g_uri_parse_scheme(text.c_str());
  if (!scheme) return false;
  const bool external = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0 ||
                        g_ascii_strcasecmp(scheme, "mailto") == 0;
  g_free(scheme);
  return external;
}

}  // namespace velmora::gtk
