#pragma once
// Where Velmora keeps its data. The data folder is chosen once per run. A program installed
// by a package (under /usr or /opt) keeps it in the per-user application-data folder joined
// with "Velmora". A portable copy, anywhere else, keeps it in "data" beside itself when that
// folder can be written (carried along with its data), else in the per-user folder as well.
// Every file and folder of the data folder is named here.
//
// Thread contract: a Paths value is built by the start-up thread before any other thread
// exists and is only read afterwards; its const members may be called from any thread.

#include <string>

#include "core/base/result.h"

namespace velmora::paths {

// What the process knows about where it runs, and the settings it takes from its
// environment. The host reads it from the system once at start (the core never reads the
// environment itself); tests build it by hand so that nothing of the real user's folders is
// touched. Every text is empty when its variable is unset.
struct Environment {
  std::string exeDir;       // folder of the running executable; empty when it cannot be found
  std::string xdgDataHome;  // $XDG_DATA_HOME
  std::string home;         // $HOME
  // (Initialised, so that the older three-field forms of tests stay complete.)
  std::string xdgConfigHome{};    // $XDG_CONFIG_HOME
  std::string updateURL{};        // $VELMORA_UPDATE_URL: the update service's document
  std::string updateCA{};         // $VELMORA_UPDATE_CA: the update service's authorities
  std::string xmlCalendarHost{};  // $VELMORA_XMLCALENDAR_HOST: the calendar service's "host[:port]"
  std::string xmlCalendarCA{};    // $VELMORA_XMLCALENDAR_CA: the calendar service's authorities
  // $VELMORA_SECRET_CLIPBOARD_MS: milliseconds a copied password stays on the clipboard
  // (tests shorten it)
  std::string secretClipboardMs{};
  // $VELMORA_EDGE_POLL set (not empty): the edge watcher asks the pointer at every interval
  // instead of waiting for it to move (for comparing the two)
  bool edgePolling = false;
  // The program was installed by the Windows installer (kInstalledMarker lies beside it): as
  // a system installation, it keeps its data in the per-user folder, never beside itself.
  bool installed = false;
};

// The file the Windows installer puts beside the program it installs.
inline constexpr char kInstalledMarker[] = "velmora-installed.txt";

// The per-user application-data folder joined with "Velmora": $XDG_DATA_HOME/Velmora when
// that variable holds an absolute path, else $HOME/.local/share/Velmora, else the relative
// path "Velmora". Older versions always kept their data here.
std::string UserDataDir(const Environment& env);

// Whether a program in the folder exeDir was installed into the system (exeDir is /usr or
// /opt or lies below one of them), where the package manager owns every file and the
// program must never write beside itself, not even when it could (run as root). An empty
// (unknown) or relative folder is no system installation.
bool IsSystemInstall(const std::string& exeDir);

class Paths {
 public:
  // Chooses the data folder. A non-empty dataDirOverride is used as given (made absolute)
  // without any probe. A system installation (IsSystemInstall) or one of the installer
  // (env.installed) takes UserDataDir(env) without touching its own folder. Otherwise "data" beside the executable is tried: it is
  // created (0755) and an empty ".probe" file is written into it and removed; when the
  // executable's folder is unknown or either step fails, UserDataDir(env) is the data
  // folder. The probe leaves the "data" folder behind even when the probe file cannot be
  // written.
  static Paths Resolve(const Environment& env, const std::string& dataDirOverride = "");

  // The data folder itself (shown in the settings).
  [[nodiscard]] const std::string& DataDir() const { return dataDir_; }
  // Full paths inside the data folder.
  [[nodiscard]] std::string ConfigFile() const;    // "config.json"
  [[nodiscard]] std::string DBFile() const;        // "panel.db" ("requisites.db" lies beside it)
  [[nodiscard]] std::string CalendarFile() const;  // "calendar-РФ.json"
  [[nodiscard]] std::string TemplatesDir() const;  // "templates"
  [[nodiscard]] std::string LogFile() const;       // "log.txt"
  [[nodiscard]] std::string BackupsDir() const;    // "backups": the backup archives
  // "scripts" beside a portable executable, also when the data folder is the per-user one;
  // inside the data folder for a system installation and when the executable's folder is
  // unknown.
  [[nodiscard]] const std::string& ScriptsDir() const { return scriptsDir_; }
  // The folder older versions used, the source of the legacy carry-over.
  [[nodiscard]] const std::string& LegacyDir() const { return legacyDir_; }
  // The user's home folder ($HOME at start, may be empty), where the configuration's default
  // folders point.
  [[nodiscard]] const std::string& Home() const { return home_; }

  // Creates the data folder (with missing parents), carries legacy data over, creates the
  // scripts folder (a failure is ignored) and the templates folder. Fails only when the data
  // folder or the templates folder cannot be made.
  [[nodiscard]] Status Ensure() const;

 private:
  Paths(std::string dataDir, std::string scriptsDir, std::string legacyDir, std::string home);
  [[nodiscard]] std::string in(const char* name) const;

  std::string dataDir_;
  std::string scriptsDir_;
  std::string legacyDir_;
  std::string home_;
};

// Carries an older installation over into a data folder that has no "panel.db" yet: copies
// "panel.db", "requisites.db", "config.json" and "calendar-РФ.json" (each database with its
// write-ahead journal, when one was left behind) and the files directly inside "templates"
// (no sub-folders). Does nothing when both are the same folder, when dataDir already has
// "panel.db" or when legacyDir has none. Single copies that fail are skipped; each copy
// appears whole or not at all. The legacy folder is left as it is.
void migrateLegacy(const std::string& legacyDir, const std::string& dataDir);

}  // namespace velmora::paths
