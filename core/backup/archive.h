#pragma once
// The backup archive: one gzip-compressed tar file whose first member, "manifest.json",
// names every other member with its size and SHA-256 checksum, beside the program version
// and the moment of the backup. Writing and unpacking only; what goes in and where it is put
// back is the backup part of the App.
//
// Thread contract: free functions, callable from any thread; each blocks on the disk.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"

namespace velmora::backup {

inline constexpr std::string_view kManifestName = "manifest.json";
// What the manifest's "format" says, so a tar file of something else is told apart.
inline constexpr std::string_view kFormat = "velmora-backup";
inline constexpr int kFormatVersion = 1;

// One member of the archive.
struct Member {
  std::string Name;  // relative, "/"-separated: "panel.db", "templates/Договор.docx"
  std::int64_t Size = 0;
  std::string SHA256;  // lower-case hex
  friend bool operator==(const Member&, const Member&) = default;
};

struct Manifest {
  std::string ProgramVersion;
  std::string Created;  // local time, "YYYY-MM-DD HH:MM:SS"
  std::vector<Member> Files;
  // "vaultLocked": the copy's vault keeps its key wrapped under the lock password, so its
  // passwords open anywhere with that password (absent in copies of earlier versions: false).
  bool VaultLocked = false;
};
void to_json(Json& j, const Member& m);
void to_json(Json& j, const Manifest& m);

// A file to put into the archive: where it is read from and the member name it gets.
struct Source {
  std::string Path;
  std::string Name;
};

// The lower-case hex SHA-256 of the bytes.
std::string SHA256Hex(std::string_view bytes);

// Whether a member name may be unpacked: relative, "/"-separated, each part non-empty and
// neither "." nor "..", no NUL, at most `maxDepth` parts. (A backslash is an ordinary
// character of a file name here, as on the systems the archives are unpacked on.)
bool SafeMemberName(std::string_view name, int maxDepth = 2);

// Writes the archive at `target` (owner-only, 0600): the manifest, then every source in
// order, each read whole. Written to a temporary file beside the target, flushed and renamed,
// so the target either does not appear or is whole. The manifest written.
Result<Manifest> Write(const std::string& target, const std::vector<Source>& sources,
                       std::string_view created, std::string_view programVersion, bool vaultLocked = false);

// The manifest of an archive, read from its first member without unpacking the rest or
// checking the other members (for listing; Unpack checks). The reason when it cannot be read.
Result<Manifest> ReadManifest(const std::string& archive);

// Unpacks the archive into `dir` (an existing, empty folder) and checks it: every member a
// regular file with a safe name (SafeMemberName; nothing is ever written outside `dir`),
// none twice, the manifest present and of this format, each member it lists present with its
// size and checksum, and nothing it does not list. The manifest, or the Russian reason of the
// refusal; after a refusal `dir` may hold part of the files (the caller removes it).
Result<Manifest> Unpack(const std::string& archive, const std::string& dir);

}  // namespace velmora::backup
