#pragma once
// config.json: the panel's settings and the seed lists of quick-access entries. A plain
// record with free functions; it keeps no state and takes no locks (the App guards its copy).
//
// Lists are std::optional because the file tells an absent list (null) from an empty one
// ([]); both read as "no entries".

#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"

namespace velmora::config {

struct Folder {
  std::string Name;
  std::string Path;
  friend bool operator==(const Folder&, const Folder&) = default;
};

struct Site {
  std::string Name;
  std::string URL;
  friend bool operator==(const Site&, const Site&) = default;
};

struct Action {
  std::string Name;
  std::string Cmd;  // a program, batch file or script, optionally followed by arguments
  friend bool operator==(const Action&, const Action&) = default;
};

// The panel's settings, also sent to and received from the page. Fields start at their zero
// values, as a record decoded from the page does; Default() gives the defaults.
struct Settings {
  std::string Theme;
  std::string Hotkey;
  bool Autostart = false;
  bool CalendarAutoUpdate = false;
  bool EdgeShow = false;
  std::string MonitorID;
  std::string PanelSide;
  std::optional<std::vector<std::string>> TabOrder;
  std::string TabOpen;
  std::string TabPos;
  bool TabHidden = false;
  // A backup of the data folder at the first scheduler pass of each day (on by default).
  bool AutoBackup = false;
  // Minutes without use of the vault after which it locks again (kVaultLockMinutesRange; a
  // value outside it reads as the default, 5).
  int VaultLockMinutes = 5;
  friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr int kVaultLockMinutesMin = 1;
inline constexpr int kVaultLockMinutesMax = 240;

struct Config {
  std::optional<std::vector<Folder>> Folders;
  std::optional<std::vector<Site>> Sites;
  std::optional<std::vector<Action>> Actions;
  config::Settings Settings;
  friend bool operator==(const Config&, const Config&) = default;
};

// The six tab keys in their default order.
const std::vector<std::string>& TabKeys();

// A new record with the default settings and seed lists (built fresh on every call); the
// seed folders lie in `home`, the user's home folder.
Config Default(const std::string& home);

// Reads the file with its defaults and repairs bad setting values. The returned record is
// always usable: with an error it holds fresh defaults. A missing file is created with the
// defaults (its write error is returned with them); other read errors and decoding errors
// leave the file untouched. A repaired record is not written back. `home` is Default's.
struct Loaded {
  Config config;
  Status status;
};
Loaded Load(const std::string& path, const std::string& home);

// Writes the record (two-blank indent, "<", ">", "&" escaped, no final line end) replacing
// the file atomically with permissions 0644; returns the write error.
Status Save(const std::string& path, const Config& config);

// The file's text of the record, as Save writes it.
std::string Encode(const Config& config);

// Replaces TabOpen, TabPos and Theme values outside their accepted sets ("edge" or "hover"
// for TabOpen, after EdgeShow) and makes EdgeShow and TabHidden follow TabOpen. Shared by
// Load and the settings operation.
void RepairChoices(Settings& settings);

void to_json(Json& j, const Folder& v);
void to_json(Json& j, const Site& v);
void to_json(Json& j, const Action& v);
void to_json(Json& j, const Settings& v);
void to_json(Json& j, const Config& v);

// Decode in place: absent keys keep the record's values, keys match without regard to case,
// null for a list makes it absent, null for a text or flag keeps it, a wrong type is an error.
Status FromJson(const Json& j, Folder& v);
Status FromJson(const Json& j, Site& v);
Status FromJson(const Json& j, Action& v);
Status FromJson(const Json& j, Settings& v);
Status FromJson(const Json& j, Config& v);

}  // namespace velmora::config
