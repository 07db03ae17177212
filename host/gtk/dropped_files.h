#pragma once
// Files dropped onto the window from a file manager arrive as a "text/uri-list"; the page is
// given the local paths among them.

#include <string>
#include <string_view>
#include <vector>

namespace velmora::gtk {

// The local file paths of a text/uri-list (RFC 2483: one URI a line, CR LF or LF, lines
// starting with "#" are comments). Only "file:" URIs of this machine (no host or
// "localhost") count; others are left out, as are malformed ones. Order is kept, repeats
// are dropped.
std::vector<std::string> LocalPathsFromUriList(std::string_view uriList);

}  // namespace velmora::gtk
