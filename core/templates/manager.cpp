#include "core/templates/manager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/paths/files.h"
#include "core/paths/path_text.h"
#include "core/paths/sys.h"
#ifdef _WIN32
#include "core/base/windows_text.h"
#endif

namespace velmora::templates {

namespace fs = std::filesystem;

namespace {

// Enough for any folder a person fills by hand; bounds the search when names keep being taken.
constexpr int kMaxNumber = 10000;

// Where a path's parts are divided: Windows takes either slash.
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::string_view lastElement(std::string_view path) {
  const auto slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string join(const std::string& dir, const std::string& name) { return paths::JoinUtf8(dir, name); }

// The longest file name the system takes: 255 bytes of UTF-8 on Linux, 255 UTF-16 units on
// Windows (so a Cyrillic name may be twice as long there). A longer one fails every call
// that uses it, on Windows sometimes as "not found", so it is refused by its length first.
bool fitsNameLimit(std::string_view name) {
  constexpr std::size_t kNameMax = 255;
#ifdef _WIN32
  return windows::Widen(name).size() <= kNameMax;
#else
  return name.size() <= kNameMax;
#endif
}

// Whether `to` names the very file `from` does under another spelling of its name, as a
// file system that ignores letter case sees "акт.docx" and "Акт.docx". A rename between
// them changes only the spelling and takes no one's name.
bool sameFileRespelled(const std::string& from, const std::string& to) {
  if (from == to || ToLowerUtf8(from) != ToLowerUtf8(to)) return false;
  std::error_code ec;
  return fs::equivalent(paths::PathFromUtf8(from), paths::PathFromUtf8(to), ec) && !ec;
}

}  // namespace

int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return sys::RenameNoReplace(from, to);
#else
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a hard link is refused just the same
  // when the name is taken, and the old name is dropped once the new one holds the file.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (sys::Unlink(from) != 0) {
    const int err = errno;
    sys::Unlink(to);
    return err;
  }
  return 0;
#endif
}

std::string FileURI(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
#ifdef _WIN32
  // "C:\a\b" is "file:///C:/a/b": the drive stays as it is and either separator is a slash;
  // a share's "\\server\a" becomes "file://server/a".
  std::string slashed(path);
  std::ranges::replace(slashed, '\\', '/');
  path = slashed;
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') {
    out += '/';
    out += path.substr(0, 2);
    path.remove_prefix(2);
  } else if (path.starts_with("//")) {
    path.remove_prefix(2);
  }
#endif
  out.reserve(out.size() + path.size() * 3);
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

bool IsPlainFileName(std::string_view name) {
  // On Windows a colon names a drive or a file's hidden stream, never a plain file.
#ifdef _WIN32
  if (name.find(':') != std::string_view::npos) return false;
#endif
  return !name.empty() && name != "." && name != ".." && name.find_first_of(kSeparators) == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string_view Extension(std::string_view name) {
  const std::string_view last = lastElement(name);
  const auto dot = last.rfind('.');
  return last.substr(dot == std::string_view::npos ? last.size() : dot);
}

Result<std::string> UniqueName(const std::string& dir, const std::string& name) {
  const std::string_view ext = Extension(name);
  const std::string_view base = std::string_view(name).substr(0, name.size() - ext.size());
  for (int n = 1; n <= kMaxNumber; ++n) {
    const std::string candidate = n == 1 ? name : fmt::format("{} ({}){}", base, n, ext);
    if (!fitsNameLimit(candidate)) return Fail("слишком длинное имя файла: " + Quote(candidate));
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(paths::PathFromUtf8(join(dir, candidate)), ec);
    if (st.type() == fs::file_type::not_found) return candidate;
    if (ec) return Fail(files::SystemError("lstat", join(dir, candidate), ec.value()));
  }
  return Fail(fmt::format("нет свободного имени для {} в {}", Quote(name), QuoteVerbatim(dir)));
}

Status copyFile(const std::string& source, const std::string& target, CopyMode mode) {
  files::Fd in(sys::Open(source, O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return Fail(files::SystemError("open", source, errno));
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == CopyMode::New ? O_EXCL : O_TRUNC);
  files::Fd out(sys::Open(target, flags, 0666));
  if (out.get() < 0) return Fail(files::SystemError("open", target, errno));
  if (Status copied = files::CopyAll(in.get(), out.get(), source, target); !copied) {
    out.close();
    sys::Unlink(target);
    return copied;
  }
  if (out.close() != 0) return Fail(files::SystemError("close", target, errno));
  return Ok();
}

Manager::Manager(std::string dir, Store& store) : dir_(std::move(dir)), store_(store) {}

Result<std::string> Manager::copyInto(const std::string& source, const std::string& dir,
                                      const std::string& wanted) const {
  // The free name is taken by creating the file exclusively: a name another writer took
  // between the look-up and the copy is never overwritten, the next one is tried instead.
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto name = UniqueName(dir, wanted);
    if (!name) return Fail(name.error());
    Status copied = copyFile(source, join(dir, *name), CopyMode::New);
    if (copied) return *name;
    // Only a name taken meanwhile leaves an object there: every other failure leaves none.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(paths::PathFromUtf8(join(dir, *name)), ec))) return Fail(copied.error());
  }
  return Fail(fmt::format("нет свободного имени для {} в {}", Quote(wanted), QuoteVerbatim(dir)));
}

Result<Template> Manager::AddFromPath(std::int64_t profileID, const std::string& path) {
  VELMORA_TRY(RefuseNul(path, "путь"));
  sys::StatBuf st{};
  if (sys::Stat(path, &st) != 0) return Fail("файл недоступен: " + files::SystemError("stat", path, errno).message);
  const std::string name(lastElement(path));
  if (S_ISDIR(st.st_mode)) return Fail("папки не поддерживаются: " + name);
  // A pipe or a device would never end (or never start) being read.
  if (!S_ISREG(st.st_mode)) return Fail("файл недоступен: " + path + ": это не обычный файл");

  auto stored = copyInto(path, dir_, name);
  if (!stored) return Fail(stored.error());
  auto id = store_.AddTemplate(profileID, *stored, *stored);
  if (!id) {
    sys::Unlink(join(dir_, *stored));
    return Fail(id.error());
  }
  return store_.GetTemplate(*id);
}

Result<std::string> Manager::Path(const Template& tpl) const {
  if (!IsPlainFileName(tpl.File)) return Fail("файл шаблона вне папки шаблонов: " + Quote(tpl.File));
  return join(dir_, tpl.File);
}

Status Manager::Rename(std::int64_t id, const std::string& name) {
  auto tpl = store_.GetTemplate(id);
  if (!tpl) return Fail(tpl.error());
  std::string wanted = Trim(name);
  if (wanted.empty()) return Fail("имя не может быть пустым");
  // The name becomes a file name in the templates folder; it must not lead out of it.
  VELMORA_TRY(RefuseNul(wanted, "имя"));
  if (wanted.find_first_of(kSeparators) != std::string::npos) return Fail("недопустимое имя: " + wanted);
  const std::string_view current = Extension(tpl->File);
  if (ToLowerUtf8(Extension(wanted)) != ToLowerUtf8(current)) wanted += current;
  if (wanted == tpl->File) return Ok();
  if (!IsPlainFileName(wanted)) return Fail("недопустимое имя: " + wanted);

  auto from = Path(*tpl);
  if (!from) return Fail(from.error());
  auto free = moveInto(*from, wanted);
  if (!free) return Fail(free.error());
  if (Status renamed = store_.RenameTemplate(id, *free, *free); !renamed) {
    // The row keeps its old name, so the file takes it back: a row never names a missing file.
    (void)renameNoReplace(join(dir_, *free), *from);
    return renamed;
  }
  return Ok();
}

Result<std::string> Manager::moveInto(const std::string& from, const std::string& wanted) const {
  // As with copies, a name another writer took between the look-up and the rename is never
  // replaced: the rename refuses it and the next free name is tried.
  if (const std::string target = join(dir_, wanted); sameFileRespelled(from, target)) {
    // A rename straight onto its own name may leave the old spelling (Wine does), so the
    // file passes through a name of its own first.
    const std::string passing = from + ".respelling";
    if (const int err = renameNoReplace(from, passing); err != 0) return Fail(files::SystemError("rename", from, err));
    const int err = renameNoReplace(passing, target);
    if (err == 0) return wanted;
    (void)renameNoReplace(passing, from);
    // A second name of the same file (a hard link) is another name after all: numbered below.
    if (err != EEXIST) return Fail(files::SystemError("rename", from, err));
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto name = UniqueName(dir_, wanted);
    if (!name) return Fail(name.error());
    const int err = renameNoReplace(from, join(dir_, *name));
    if (err == 0) return *name;
    if (err != EEXIST) return Fail(files::SystemError("rename", from, err));
  }
  return Fail(fmt::format("нет свободного имени для {} в {}", Quote(wanted), QuoteVerbatim(dir_)));
}

Status Manager::Delete(std::int64_t id) {
  auto tpl = store_.GetTemplate(id);
  if (!tpl) return Fail(tpl.error());
  VELMORA_TRY(store_.DeleteTemplate(id));
  auto path = Path(*tpl);
  if (!path) return Ok();  // a name outside the folder names no file of ours
  if (sys::Unlink(*path) != 0 && errno != ENOENT) return Fail(files::SystemError("remove", *path, errno));
  return Ok();
}

Result<std::string> Manager::CopyTo(std::int64_t id, const std::string& dir) {
  auto tpl = store_.GetTemplate(id);
  if (!tpl) return Fail(tpl.error());
  auto source = Path(*tpl);
  if (!source) return Fail(source.error());
  auto name = copyInto(*source, dir, tpl->File);
  if (!name) return Fail(name.error());
  return join(dir, *name);
}

}  // namespace velmora::templates
