/*
 * Packs files into a gzip-compressed tar and takes such a tar apart again, both through
 * libarchive. Write reads and hashes every source first, because the manifest with the checksums
 * has to precede the files, then fills a temporary file and renames it to the target. ReadManifest
 * stops after the first member. Unpack streams the members to disk while hashing them and compares
 * them with the manifest only at the end, so its files may be used only once it has returned
 * success.
 */
#include "core/backup/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "core/base/crypto.h"
#include "core/paths/files.h"
#include "core/paths/path_text.h"
#include "core/paths/sys.h"

namespace velmora::backup {

namespace {

// Nothing the program keeps comes near this; a larger archive is refused before it fills the disk.
constexpr std::int64_t kMaxUnpacked = std::int64_t{4} << 30;

// Frees the writer on every way out. archive_write_free also closes an archive that is still open,
// which can write, so the descriptor has to outlive this handle.
struct ArchiveCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct ReaderCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Without the unsigned cast a byte above 0x7F would be negative where char is signed, and the
    // shifted value would index before the table. Byte 0xA7 gives "a", then "7".
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// A running SHA-256.
class Digest {
 public:
  void add(const void* data, std::size_t size) { hash_.Add(std::string_view(static_cast<const char*>(data), size)); }
  std::string hexValue() { return hex(hash_.Finish()); }

 private:
  crypto::Sha256 hash_;
};

Status writeMember(archive* a, const std::string& name, std::string_view body, const std::string& target) {
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                      archive_entry_free);
  // The name's bytes as they are (UTF-8 here): converting them would depend on the locale.
  archive_entry_copy_pathname(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  // The size goes into the tar header ahead of the data, so it has to be the body's exact length.
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(body.size()));
  archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
  // An empty body needs the header alone. A data call that takes fewer bytes than the body has
  // counts as a failure too.
  if (archive_write_header(a, entry.get()) != ARCHIVE_OK ||
      (!body.empty() &&
       archive_write_data(a, body.data(), body.size()) != static_cast<la_ssize_t>(body.size())))
    return Fail(fmt::format("запись архива {}: {}", target,
                            archive_error_string(a) ? archive_error_string(a) : "ошибка"));
  return Ok();
}

Status readManifest(const std::string& text, Manifest& out) {
  auto json = ParseJson(text);
  if (!json || !json->is_object()) return Fail("файл описания копии (manifest.json) не читается");
  const Json& j = *json;
  if (!j.contains("format") || j["format"] != kFormat)
    return Fail("это не резервная копия Velmora: в описании нет её формата");
  // Refuses a version above the one Write produces: with kFormatVersion at 1, a manifest that says
  // 2 stops here. A missing or non-integer version gets the same answer.
  if (!j.contains("formatVersion") || !j["formatVersion"].is_number_integer() ||
      j["formatVersion"].get<int>() > kFormatVersion)
    return Fail("копия сделана более новой версией программы: формат копии не поддерживается");
  if (!j.contains("files") || !j["files"].is_array()) return Fail("в описании копии нет списка файлов");
  // This field and the two after it are optional: when absent or of another type they leave the
  // defaults in `out`.
  if (j.contains("programVersion") && j["programVersion"].is_string())
    out.ProgramVersion = j["programVersion"];
  if (j.contains("created") && j["created"].is_string()) out.Created = j["created"];
  if (j.contains("vaultLocked") && j["vaultLocked"].is_boolean()) out.VaultLocked = j["vaultLocked"];
  for (const Json& f : j["files"]) {
    // One incomplete record refuses the whole manifest, since Unpack needs the name, the size and
    // the checksum of each file for its comparison.
    if (!f.is_object() || !f.contains("path") || !f["path"].is_string() || !f.contains("size") ||
        !f["size"].is_number_integer() || !f.contains("sha256") || !f["sha256"].is_string())
      return Fail("описание копии повреждено: неполная запись о файле");
    out.Files.push_back(
        {f["path"].get<std::string>(), f["size"].get<std::int64_t>(), f["sha256"].get<std::string>()});
  }
  return Ok();
}

// A reader of the gzip-compressed tar on `in`. The file is opened by the caller rather than
// by the library, which would read a narrow name in Windows' ANSI code page; the descriptor
// must outlive the reader.
Result<std::unique_ptr<archive, ReaderCloser>> openReader(const std::string& archivePath, const files::Fd& in) {
  // The message is built from errno, so nothing that could change it may come between the caller's
  // open and this check.
  if (in.get() < 0)
    return Fail(fmt::format("не удалось открыть архив: {}", files::SystemError("open", archivePath, errno).message));
  std::unique_ptr<archive, ReaderCloser> a(archive_read_new());
  // Other compressions and archive formats are not recognised; a tar without compression still is,
  // as libarchive needs no filter for it.
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_fd(a.get(), in.get(), 1 << 16) != ARCHIVE_OK)
    return Fail(fmt::format("не удалось открыть архив: {}", archive_error_string(a.get())));
  return a;
}

}  // namespace

void to_json(Json& j, const Member& m) {
  j = Json{{"path", m.Name}, {"size", m.Size}, {"sha256", m.SHA256}};
}

void to_json(Json& j, const Manifest& m) {
  j = Json{{"format", kFormat},
           {"formatVersion", kFormatVersion},
           {"programVersion", m.ProgramVersion},
           {"created", m.Created},
           {"files", m.Files}};
  // Left out when false; readManifest then keeps the false that a Manifest starts with.
  if (m.VaultLocked) j["vaultLocked"] = true;
}

std::string SHA256Hex(std::string_view bytes) {
  Digest d;
  d.add(bytes.data(), bytes.size());
  return d.hexValue();
}

// Takes the name apart at the slashes, one part a round. With a depth of 2, "templates/a.docx"
// passes and "a/b/c" fails at its third part. "/etc" fails at once because the part before its
// slash is empty, and "templates/" fails on the empty part after it.
bool SafeMemberName(std::string_view name, int maxDepth) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  int depth = 0;
  while (true) {
    const std::size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (++depth > maxDepth) return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

Result<Manifest> Write(const std::string& target, const std::vector<Source>& sources,
                       std::string_view created, std::string_view programVersion, bool vaultLocked) {
  Manifest manifest{std::string(programVersion), std::string(created), {}, vaultLocked};
  // The bodies stay in memory until they are packed, so a checksum and the bytes it describes come
  // from the same read even if the source file changes in between. The cost is memory for all
  // sources together.
  std::vector<std::string> bodies;
  bodies.reserve(sources.size());
  for (const Source& s : sources) {
    auto body = files::ReadRegularFile(s.Path);
    if (!body) return Fail(body.error());
    manifest.Files.push_back({s.Name, static_cast<std::int64_t>(body->size()), SHA256Hex(*body)});
    bodies.push_back(std::move(*body));
  }

  const std::string temp = target + ".part";
  sys::Unlink(temp);  // a part left by a run that stopped mid-write
  files::Fd fd = files::CreatePrivate(temp);
  if (fd.get() < 0) return Fail(files::SystemError("open", temp, errno));
  // The lambda gathers every failure into one status, so the part file is removed in one place.
  // Leaving it also frees the writer while `fd` still exists.
  Status status = [&]() -> Status {
    std::unique_ptr<archive, ArchiveCloser> a(archive_write_new());
    // The BINARY header charset keeps libarchive from converting member names, in line with the
    // raw bytes that writeMember sets.
    if (archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
        archive_write_set_options(a.get(), "hdrcharset=BINARY") != ARCHIVE_OK ||
        archive_write_open_fd(a.get(), fd.get()) != ARCHIVE_OK)
      return Fail(fmt::format("запись архива {}: {}", target, archive_error_string(a.get())));
    // The manifest goes first because ReadManifest looks at no other member.
    VELMORA_TRY(writeMember(a.get(), std::string(kManifestName), Json(manifest).dump(2), target));
    for (std::size_t i = 0; i < sources.size(); ++i)
      VELMORA_TRY(writeMember(a.get(), sources[i].Name, bodies[i], target));
    // Closing the writer puts out the end of the tar and the last compressed bytes, so it has to
    // precede the sync. Sync and close precede the rename; otherwise the target's name could come
    // to stand for a file whose contents had not reached the disk.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
      return Fail(fmt::format("запись архива {}: {}", target, archive_error_string(a.get())));
    if (sys::Sync(fd.get()) != 0) return Fail(files::SystemError("sync", temp, errno));
    if (fd.close() != 0) return Fail(files::SystemError("close", temp, errno));
    return files::RenameDurable(temp, target);
  }();
  if (!status) {
    sys::Unlink(temp);
    return Fail(status.error());
  }
  return manifest;
}

Result<Manifest> ReadManifest(const std::string& archivePath) {
  const files::Fd in(sys::Open(archivePath, O_RDONLY | O_CLOEXEC));
  auto a = openReader(archivePath, in);
  if (!a) return Fail(a.error());
  archive_entry* entry = nullptr;
  // The name is tested for null before it is compared. A manifest further back in the archive does
  // not count here, though Unpack takes it at any position.
  if (archive_read_next_header(a->get(), &entry) != ARCHIVE_OK || !archive_entry_pathname(entry) ||
      archive_entry_pathname(entry) != kManifestName || archive_entry_filetype(entry) != AE_IFREG)
    return Fail("в архиве нет описания копии (manifest.json): это не резервная копия Velmora");
  std::string text;
  std::vector<char> buf(1 << 16);
  for (la_ssize_t n; (n = archive_read_data(a->get(), buf.data(), buf.size())) > 0;) {
    text.append(buf.data(), static_cast<std::size_t>(n));
    // The limit is 16 MiB, tested after each chunk of at most 64 KiB, so a manifest that expands
    // enormously is stopped early.
    if (text.size() > (1u << 24)) return Fail("файл описания копии (manifest.json) слишком велик");
  }
  Manifest manifest;
  VELMORA_TRY(readManifest(text, manifest));
  return manifest;
}

Result<Manifest> Unpack(const std::string& archivePath, const std::string& dir) {
  const files::Fd in(sys::Open(archivePath, O_RDONLY | O_CLOEXEC));
  auto opened = openReader(archivePath, in);
  if (!opened) return Fail(opened.error());
  auto& a = *opened;

  auto damaged = [&] {
    // libarchive may have no message to give and return null, which must not reach the formatter.
    const char* why = archive_error_string(a.get());
    return Fail(fmt::format("архив повреждён или обрезан ({})", why ? why : "ошибка чтения"));
  };
  std::map<std::string, Member> found;  // every member but the manifest
  std::string manifestText;
  bool haveManifest = false;
  // Runs across all members, the manifest included, so many small files cannot add up past
  // kMaxUnpacked.
  std::int64_t total = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Only ARCHIVE_EOF ends the loop normally; a mere warning from libarchive is treated as damage
    // as well.
    if (rc != ARCHIVE_OK) return damaged();
    // The bytes as written; a name another writer marked as UTF-8 that the locale cannot
    // express comes through the UTF-8 form.
    const char* raw = archive_entry_pathname(entry);
    if (!raw) raw = archive_entry_pathname_utf8(entry);
    const std::string name = raw ? raw : "";
    // A member without a readable name has become the empty string and is refused here. The check
    // comes before the name is joined to `dir`, so a part that is ".." never gets into the path.
    if (!SafeMemberName(name))
      return Fail(fmt::format("архив содержит недопустимый путь «{}»: копия отклонена", name));
    // A hard link in a tar can be reported with the regular file type, so the link fields are
    // asked separately.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
        archive_entry_symlink(entry))
      return Fail(
          fmt::format("архив содержит «{}», который не является обычным файлом: копия отклонена", name));
    // The manifest never enters `found`, so a second one is caught by its own flag.
    if (found.contains(name) || (name == kManifestName && haveManifest))
      return Fail(fmt::format("файл «{}» встречается в архиве дважды: копия отклонена", name));

    const bool isManifest = name == kManifestName;
    const std::string out = paths::JoinUtf8(dir, name);
    files::Fd fd(-1);
    if (!isManifest) {
      // The default depth of 2 allows one folder at most: "templates/a.docx" needs "templates",
      // while the parent of "panel.db" is `dir` itself and nothing is created.
      if (const auto parent = paths::PathFromUtf8(out).parent_path(); parent != paths::PathFromUtf8(dir))
        VELMORA_TRY(files::MakeDirs(paths::Utf8Of(parent), 0700));
      fd = files::CreatePrivate(out);
      if (fd.get() < 0) return Fail(files::SystemError("open", out, errno));
    }
    Digest digest;
    std::int64_t size = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
      if (n < 0) return damaged();
      if (n == 0) break;
      size += n;
      total += n;
      // Counts the bytes that really come out, and before they are written, so the files on disk
      // never exceed 4 GiB together.
      if (total > kMaxUnpacked) return Fail("архив слишком велик для резервной копии Velmora");
      if (isManifest) {
        if (manifestText.size() > (1u << 24))
          return Fail("файл описания копии (manifest.json) слишком велик");
        manifestText.append(buf.data(), static_cast<std::size_t>(n));
      } else {
        digest.add(buf.data(), static_cast<std::size_t>(n));
        VELMORA_TRY(
            files::WriteAll(fd.get(), std::string_view(buf.data(), static_cast<std::size_t>(n)), out));
      }
    }
    // The manifest was kept in memory and has no descriptor to sync or close.
    if (isManifest) {
      haveManifest = true;
      continue;
    }
    if (sys::Sync(fd.get()) != 0) return Fail(files::SystemError("sync", out, errno));
    if (fd.close() != 0) return Fail(files::SystemError("close", out, errno));
    // Records the size and checksum measured here, not what the archive's headers claim.
    found.emplace(name, Member{name, size, digest.hexValue()});
  }

  if (!haveManifest)
    return Fail("в архиве нет описания копии (manifest.json): это не резервная копия Velmora");
  Manifest manifest;
  // Parsed only after the loop, because the files may come before the manifest and are hashed
  // without knowing what it expects.
  VELMORA_TRY(readManifest(manifestText, manifest));
  std::set<std::string> listed;
  for (const Member& m : manifest.Files) {
    if (!listed.insert(m.Name).second)
      return Fail(fmt::format("описание копии называет «{}» дважды: копия отклонена", m.Name));
    // A manifest that lists "manifest.json" itself fails here, since `found` leaves that member
    // out.
    const auto it = found.find(m.Name);
    if (it == found.end())
      return Fail(fmt::format("в архиве нет файла «{}», указанного в описании копии", m.Name));
    // The checksums are compared as text, so the manifest must hold lower-case hex, as hexValue
    // produces.
    if (it->second.Size != m.Size || it->second.SHA256 != m.SHA256)
      return Fail(fmt::format("контрольная сумма файла «{}» не совпадает: копия повреждена", m.Name));
  }
  // The loop above proves that each listed file was found; this one proves the reverse, so an
  // extra member refuses the copy.
  for (const auto& [name, member] : found)
    if (!listed.contains(name))
      return Fail(
          fmt::format("в архиве есть файл «{}», которого нет в описании копии: копия отклонена", name));
  return manifest;
}

}  // namespace velmora::backup
