#pragma once
// Files dropped onto the window from a file manager arrive as a "text/uri-list"; the page is
// given the local paths among them, and the names of those that have none.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::gtk {

// The local path under which the system reaches a URI that is not a "file:" one (GVfs mounts
// smb://, sftp:// and the like under a FUSE folder), or nothing. Called on the thread that
// reads the drop; it may ask the GVfs daemon and so block briefly.
using LocalPathOfUri = std::function<std::optional<std::string>(const std::string& uri)>;

// GIO's answer: g_file_get_path() of the URI's GFile.
std::optional<std::string> GioLocalPath(const std::string& uri);

struct DroppedFiles {
  std::vector<std::string> paths;    // local paths, in the order dropped, without repeats
  std::vector<std::string> refused;  // display names of the items that have no local path
};

// The files of a text/uri-list (RFC 2483: one URI a line, CR LF or LF, lines starting with "#"
// are comments). A "file:" URI of this machine (no host or "localhost") is its own path; any
// other URI is asked of `localPathOf`. A "file:" URI of another host, a malformed one and one
// without a local path are refused by name.
DroppedFiles FilesFromUriList(std::string_view uriList, const LocalPathOfUri& localPathOf = GioLocalPath);

}  // namespace velmora::gtk
