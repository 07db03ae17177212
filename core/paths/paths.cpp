#include "core/paths/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/paths/files.h"
#include "core/paths/path_text.h"
#include "core/paths/sys.h"

namespace velmora::paths {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppName = "Velmora";
constexpr const char* kPanelDb = "panel.db";

std::string join(const std::string& dir, std::string_view name) { return JoinUtf8(dir, name); }

// Whether the folder can be made and written: creates it and writes and removes ".probe".
bool writable(const std::string& dir) {
  if (!files::MakeDirs(dir)) return false;
  const std::string probe = join(dir, ".probe");
  const int fd = sys::Open(probe, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  sys::Unlink(probe);
  return true;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(PathFromUtf8(path), ec);
}

// Copies one file; a source that is missing or unreadable is skipped, as is any failure.
void carry(const std::string& from, const std::string& to) {
  (void)files::CopyAtomic(from, to, 0666);
}

}  // namespace

std::string UserDataDir(const Environment& env) {
  // A relative XDG_DATA_HOME is invalid by its own definition and is ignored.
  if (!env.xdgDataHome.empty() && PathFromUtf8(env.xdgDataHome).is_absolute()) return join(env.xdgDataHome, kAppName);
  if (!env.home.empty()) return Utf8Of(PathFromUtf8(env.home) / ".local" / "share" / kAppName);
  return kAppName;
}

bool IsSystemInstall(const std::string& exeDir) {
  const fs::path dir = PathFromUtf8(exeDir).lexically_normal();
  if (!dir.is_absolute()) return false;
  // Compared part by part, so that a look-alike such as /usrx is no system folder.
  auto part = dir.begin();
  if (part == dir.end() || *part != "/" || ++part == dir.end()) return false;
  return *part == "usr" || *part == "opt";
}

Paths::Paths(std::string dataDir, std::string scriptsDir, std::string legacyDir, std::string home)
    : dataDir_(std::move(dataDir)),
      scriptsDir_(std::move(scriptsDir)),
      legacyDir_(std::move(legacyDir)),
      home_(std::move(home)) {}

Paths Paths::Resolve(const Environment& env, const std::string& dataDirOverride) {
  // A portable copy is one whose folder is known and is neither the system's nor one an
  // installer chose.
  const bool portable = !env.exeDir.empty() && !IsSystemInstall(env.exeDir) && !env.installed;
  std::string dataDir;
  if (!dataDirOverride.empty()) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(PathFromUtf8(dataDirOverride), ec);
    dataDir = ec ? dataDirOverride : Utf8Of(absolute.lexically_normal());
  } else if (portable && writable(join(env.exeDir, "data"))) {
    dataDir = join(env.exeDir, "data");
  } else {
    dataDir = UserDataDir(env);
  }
  std::string scriptsDir = join(portable ? env.exeDir : dataDir, "scripts");
  return Paths(std::move(dataDir), std::move(scriptsDir), UserDataDir(env), env.home);
}

std::string Paths::in(const char* name) const { return join(dataDir_, name); }
std::string Paths::ConfigFile() const { return in("config.json"); }
std::string Paths::DBFile() const { return in(kPanelDb); }
std::string Paths::CalendarFile() const { return in("calendar-РФ.json"); }
std::string Paths::TemplatesDir() const { return in("templates"); }
std::string Paths::LogFile() const { return in("log.txt"); }
std::string Paths::BackupsDir() const { return in("backups"); }

Status Paths::Ensure() const {
  VELMORA_TRY(files::MakeDirs(dataDir_));
  migrateLegacy(legacyDir_, dataDir_);
  (void)files::MakeDirs(scriptsDir_);
  return files::MakeDirs(TemplatesDir());
}

void migrateLegacy(const std::string& legacyDir, const std::string& dataDir) {
  if (PathFromUtf8(legacyDir).lexically_normal() == PathFromUtf8(dataDir).lexically_normal()) return;
  if (exists(join(dataDir, kPanelDb))) return;
  if (!exists(join(legacyDir, kPanelDb))) return;

  for (const char* name : {kPanelDb, "requisites.db", "config.json", "calendar-РФ.json"}) {
    const std::string from = join(legacyDir, name);
    const std::string to = join(dataDir, name);
    // A database left with un-checkpointed transactions keeps them in its journal file;
    // without it the copy would lose them. The journal goes first so that the database
    // never appears in the data folder without it.
    if (std::string_view(name).ends_with(".db") && exists(from + "-wal")) carry(from + "-wal", to + "-wal");
    carry(from, to);
  }

  std::error_code ec;
  fs::directory_iterator entries(PathFromUtf8(join(legacyDir, "templates")), ec);
  if (ec) return;
  const std::string templates = join(dataDir, "templates");
  (void)files::MakeDirs(templates);
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    std::error_code typeEc;
    if (entries->is_directory(typeEc)) continue;
    carry(Utf8Of(entries->path()), join(templates, FileNameOf(entries->path())));
  }
}

}  // namespace velmora::paths
