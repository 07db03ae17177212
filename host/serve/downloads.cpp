#include "host/serve/downloads.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "core/paths/files.h"
#include "host/serve/access.h"

namespace velmora::serve {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSpoolPrefix = "velmora-downloads-";

// The process a spool folder was named for: "velmora-downloads-<pid>-XXXXXX".
std::optional<pid_t> ownerOf(std::string_view name) {
  if (!name.starts_with(kSpoolPrefix)) return std::nullopt;
  name.remove_prefix(kSpoolPrefix.size());
  pid_t pid = 0;
  const auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (err != std::errc() || pid <= 0 || std::string_view(end, name.data() + name.size()).size() != 7 || *end != '-')
    return std::nullopt;
  return pid;
}

// Removes the spool folders under `base` that a run which was killed or crashed left behind:
// this user's own folders whose process is gone. A process that still runs, as this user or
// another, keeps its folder.
void removeAbandonedSpools(const fs::path& base) {
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const auto owner = ownerOf(path.filename().string());
    if (!owner || *owner == ::getpid()) continue;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
}

}  // namespace

Result<std::unique_ptr<Downloads>> Downloads::Create(const std::string& parent) {
  std::error_code ec;
  const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : fs::path(parent);
  if (ec) return Fail("папка загрузок: " + ec.message());
  removeAbandonedSpools(base);
  // The process's id in the name tells a later run whether the folder's owner still runs.
  std::string pattern = (base / (std::string(kSpoolPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp makes the folder 0700: only this user reads what is waiting there.
  if (!::mkdtemp(pattern.data())) return Fail(files::SystemError("mkdtemp", pattern, errno));
  return std::unique_ptr<Downloads>(new Downloads(pattern));
}

Downloads::~Downloads() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string Downloads::pathOf(std::string_view id) const { return (fs::path(dir_) / id).string(); }

Result<platform::SaveTarget> Downloads::Reserve(const std::string& suggestedName) {
  auto id = NewToken();
  if (!id) return Fail(id.error());
  std::lock_guard lock(mu_);
  if (pending_.size() >= kMaxPending) {
    std::error_code ignored;
    fs::remove(pathOf(pending_.front().id), ignored);
    pending_.pop_front();
  }
  pending_.push_back({*id, suggestedName});
  return platform::SaveTarget{pathOf(*id), std::string(kPrefix) + *id};
}

std::optional<Downloads::File> Downloads::Take(std::string_view id) {
  std::string name;
  {
    std::lock_guard lock(mu_);
    const auto it = std::ranges::find(pending_, id, &Pending::id);
    if (it == pending_.end()) return std::nullopt;
    name = it->name;
    pending_.erase(it);
  }
  const std::string path = pathOf(id);
  auto body = files::ReadIfExists(path);
  std::error_code ignored;
  fs::remove(path, ignored);
  if (!body || !*body) return std::nullopt;
  return File{std::move(name), std::move(**body)};
}

}  // namespace velmora::serve
