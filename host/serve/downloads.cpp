#include "host/serve/downloads.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/paths/files.h"
#include "host/serve/access.h"

namespace velmora::serve {

namespace fs = std::filesystem;

Result<std::unique_ptr<Downloads>> Downloads::Create(const std::string& parent) {
  std::error_code ec;
  const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : fs::path(parent);
  if (ec) return Fail("папка загрузок: " + ec.message());
  std::string pattern = (base / "velmora-downloads-XXXXXX").string();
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
