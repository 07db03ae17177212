#include "host/serve/downloads.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "core/base/windows_text.h"
#include "core/paths/files.h"
#include "host/serve/access.h"

namespace velmora::serve {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSpoolPrefix = "velmora-downloads-";

#ifdef _WIN32
using ProcessId = DWORD;
ProcessId currentProcess() { return ::GetCurrentProcessId(); }

// Whether the process may still run: only a process the system no longer knows is gone.
bool processGone(ProcessId pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

// A folder of this user's own: the temporary folder of a Windows user is private to that user,
// so only a real folder (never a link to one elsewhere) is taken.
bool ownSpoolFolder(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
#else
using ProcessId = pid_t;
ProcessId currentProcess() { return ::getpid(); }

bool processGone(ProcessId pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool ownSpoolFolder(const fs::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}
#endif

// The process a spool folder was named for: "velmora-downloads-<pid>-XXXXXX".
std::optional<ProcessId> ownerOf(std::string_view name) {
  if (!name.starts_with(kSpoolPrefix)) return std::nullopt;
  name.remove_prefix(kSpoolPrefix.size());
  ProcessId pid = 0;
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
    if (!owner || *owner == currentProcess()) continue;
    if (!ownSpoolFolder(path) || !processGone(*owner)) continue;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
}

// A new folder "<base>/velmora-downloads-<pid>-XXXXXX" that only this user can read.
Result<std::string> makeSpoolFolder(const fs::path& base) {
  // The process's id in the name tells a later run whether the folder's owner still runs.
  const std::string name = std::string(kSpoolPrefix) + std::to_string(currentProcess()) + "-XXXXXX";
#ifdef _WIN32
  // The user's temporary folder admits only its user; the random ending keeps the name from
  // being taken in advance, and creation fails rather than reuse a folder that exists.
  auto random = NewToken();
  if (!random) return Fail(random.error());
  const std::wstring dir = (base / windows::Widen(name.substr(0, name.size() - 6) + random->substr(0, 6))).wstring();
  if (!::CreateDirectoryW(dir.c_str(), nullptr))
    return Fail("CreateDirectory " + windows::Narrow(dir) + ": " + windows::ErrorText(::GetLastError()));
  return windows::Narrow(dir);
#else
  std::string pattern = (base / name).string();
  // mkdtemp makes the folder 0700: only this user reads what is waiting there.
  if (!::mkdtemp(pattern.data())) return Fail(files::SystemError("mkdtemp", pattern, errno));
  return pattern;
#endif
}

}  // namespace

Result<std::unique_ptr<Downloads>> Downloads::Create(const std::string& parent) {
  std::error_code ec;
  const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : fs::path(parent);
  if (ec) return Fail("папка загрузок: " + ec.message());
  removeAbandonedSpools(base);
  auto dir = makeSpoolFolder(base);
  if (!dir) return Fail(dir.error());
  return std::unique_ptr<Downloads>(new Downloads(std::move(*dir)));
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
