/*
 * Loads, repairs, encodes and saves the panel's settings and quick-access lists as JSON. Load
 * decodes the file over a record from Default, so keys the file lacks keep their defaults, and
 * then runs repair on the settings; RepairChoices is the part of that repair open to other
 * callers. Save writes the text from Encode, which is built by the to_json functions, and the
 * FromJson functions read the same keys back. Both directions keep an absent list apart from an
 * empty one.
 */
#include "core/config/config.h"

#include <algorithm>

#include "core/paths/files.h"

namespace velmora::config {

namespace {

constexpr const char* kTheme = "dark";
constexpr const char* kHotkey = "Ctrl+Alt+P";

// The match is exact, case included: "Dark" is not "dark".
bool oneOf(const std::string& value, std::initializer_list<std::string_view> accepted) {
  return std::find(accepted.begin(), accepted.end(), value) != accepted.end();
}

// Keeps the known keys in their stored order, once each, and appends the missing ones.
std::vector<std::string> repairTabOrder(const std::optional<std::vector<std::string>>& stored) {
  std::vector<std::string> order;
  // With docs, x, docs, home stored, this loop yields docs, home, and the next one adds deadlines,
  // requisites, notepad and settings. An absent list reads as empty and so comes out in the
  // default order.
  for (const std::string& key : stored.value_or(std::vector<std::string>{})) {
    const bool known = std::find(TabKeys().begin(), TabKeys().end(), key) != TabKeys().end();
    if (known && std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
  }
  for (const std::string& key : TabKeys())
    if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
  return order;
}

// Hotkey is checked only for being empty, while any PanelSide but "left", the empty text included,
// becomes "right".
void repair(Settings& s) {
  if (s.Theme.empty()) s.Theme = kTheme;
  if (s.Hotkey.empty()) s.Hotkey = kHotkey;
  if (s.PanelSide != "left") s.PanelSide = "right";
  s.TabOrder = repairTabOrder(s.TabOrder);
  RepairChoices(s);
}

// A present list replaces the field whole; null makes it absent; a missing key keeps it.
template <class T>
Status readList(const Json& obj, std::string_view key, std::optional<std::vector<T>>& out) {
  const Json* value = FindKey(obj, key);
  if (!value) return Ok();
  if (value->is_null()) {
    out.reset();
    return Ok();
  }
  // Decoded into a local list first, so that a failure leaves `out` as it was.
  std::vector<T> items;
  using velmora::FromJson;  // the list reader, hidden by this namespace's overloads
  if (auto st = FromJson(*value, items); !st) return Fail(st.error().wrap(key));
  out = std::move(items);
  return Ok();
}

template <class T>
Json listJson(const std::optional<std::vector<T>>& list) {
  if (!list) return nullptr;
  // Starting from an explicit array makes an empty list come out as [] and not null, so readList
  // brings it back as present but empty.
  Json array = Json::array();
  for (const T& item : *list) array.push_back(item);
  return array;
}

}  // namespace

// Built on the first call and kept until the program ends, so begin() and end() taken from
// separate calls belong to the same vector.
const std::vector<std::string>& TabKeys() {
  static const std::vector<std::string> keys{"home", "deadlines", "docs", "requisites", "notepad", "settings"};
  return keys;
}

// Autostart, CalendarAutoUpdate, TabHidden and VaultLockMinutes are not set here and keep the
// values Settings starts with: false for the flags and 5 minutes. `home` is joined as it stands,
// so "/home/u" gives "/home/u/Documents".
Config Default(const std::string& home) {
  Config c;
  c.Folders = std::vector<Folder>{{"Документы", home + "/Documents"}, {"Загрузки", home + "/Downloads"}};
  c.Sites = std::vector<Site>{
      {"ЕГРЮЛ ФНС", "https://egrul.nalog.ru/"},
      {"Проверка ИНН", "https://service.nalog.ru/inn.do"},
      {"КонсультантПлюс", "https://www.consultant.ru/"},
      {"Гарант", "https://www.garant.ru/"},
      {"ФНС России", "https://www.nalog.gov.ru/"},
  };
  c.Actions = std::vector<Action>{{"Калькулятор", "gnome-calculator"}, {"Блокнот", "gedit"}};
  Settings& s = c.Settings;
  s.Theme = kTheme;
  s.Hotkey = kHotkey;
  s.EdgeShow = true;
  s.PanelSide = "right";
  s.TabOrder = TabKeys();
  // Has to agree with EdgeShow above, which RepairChoices derives from this value.
  s.TabOpen = "edge";
  s.TabPos = "center";
  s.AutoBackup = true;
  return c;
}

void RepairChoices(Settings& s) {
  // An unknown TabOpen is settled from EdgeShow before the next line overwrites that flag. In the
  // other order the flag would already be false and the result would always be "hover". An empty
  // TabOpen with EdgeShow true gives "edge"; "click" with EdgeShow true stays "click" and clears
  // the flag.
  if (!oneOf(s.TabOpen, {"edge", "click", "hover"})) s.TabOpen = s.EdgeShow ? "edge" : "hover";
  s.EdgeShow = s.TabOpen == "edge";
  if (s.TabOpen != "edge") s.TabHidden = false;
  if (!oneOf(s.TabPos, {"top", "bottom", "center"})) s.TabPos = "center";
  if (!oneOf(s.Theme, {"dark", "gold", "light", "sunset", "emerald"})) s.Theme = kTheme;
  // Both ends are allowed, and a value outside is not moved to the nearer end: 240 stays, 241
  // becomes 5.
  if (s.VaultLockMinutes < kVaultLockMinutesMin || s.VaultLockMinutes > kVaultLockMinutesMax) s.VaultLockMinutes = 5;
}

Loaded Load(const std::string& path, const std::string& home) {
  auto read = files::ReadIfExists(path);
  if (!read) return {Default(home), Fail(read.error())};
  if (!*read) {
    Config defaults = Default(home);
    // Has to run before the return below moves the record away.
    Status written = Save(path, defaults);
    return {std::move(defaults), std::move(written)};
  }
  auto parsed = ParseJson(**read);
  if (!parsed) return {Default(home), Fail(parsed.error())};
  Config c = Default(home);
  // A half-decoded record is never handed out: a decoding error gives fresh defaults.
  if (auto st = FromJson(*parsed, c); !st) return {Default(home), std::move(st)};
  // Decoding checks the types only, so an unknown theme or a lock time of 0 gets this far and is
  // replaced here.
  repair(c.Settings);
  return {std::move(c), Ok()};
}

std::string Encode(const Config& config) {
  // Readers that embed the text in HTML expect "<", ">" and "&" escaped.
  return HtmlSafeJson(Json(config), 2);
}

Status Save(const std::string& path, const Config& config) { return files::WriteAtomic(path, Encode(config), 0644); }

void to_json(Json& j, const Folder& v) { j = Json{{"name", v.Name}, {"path", v.Path}}; }
void to_json(Json& j, const Site& v) { j = Json{{"name", v.Name}, {"url", v.URL}}; }
void to_json(Json& j, const Action& v) { j = Json{{"name", v.Name}, {"cmd", v.Cmd}}; }

// The keys must stay the same as those the Settings reader asks for; a key changed on one side
// only would make Load fall back to the default for that setting.
void to_json(Json& j, const Settings& v) {
  j = Json::object();
  j["theme"] = v.Theme;
  j["hotkey"] = v.Hotkey;
  j["autostart"] = v.Autostart;
  j["calendarAutoUpdate"] = v.CalendarAutoUpdate;
  j["edgeShow"] = v.EdgeShow;
  j["monitorId"] = v.MonitorID;
  j["panelSide"] = v.PanelSide;
  j["tabOrder"] = listJson(v.TabOrder);
  j["tabOpen"] = v.TabOpen;
  j["tabPos"] = v.TabPos;
  j["tabHidden"] = v.TabHidden;
  j["autoBackup"] = v.AutoBackup;
  j["vaultLockMinutes"] = v.VaultLockMinutes;
}

// An absent list is written as null and not left out, because a missing key would bring back the
// seed entries of Default on the next Load.
void to_json(Json& j, const Config& v) {
  j = Json::object();
  j["folders"] = listJson(v.Folders);
  j["sites"] = listJson(v.Sites);
  j["actions"] = listJson(v.Actions);
  j["settings"] = v.Settings;
}

Status FromJson(const Json& j, Folder& v) { return ReadFields(j, "name", v.Name, "path", v.Path); }
Status FromJson(const Json& j, Site& v) { return ReadFields(j, "name", v.Name, "url", v.URL); }
Status FromJson(const Json& j, Action& v) { return ReadFields(j, "name", v.Name, "cmd", v.Cmd); }

Status FromJson(const Json& j, Settings& v) {
  // Fields are filled in place, so an error in the list below leaves these already changed; Load
  // throws such a record away.
  VELMORA_TRY(ReadFields(j, "theme", v.Theme, "hotkey", v.Hotkey, "autostart", v.Autostart, "calendarAutoUpdate",
                         v.CalendarAutoUpdate, "edgeShow", v.EdgeShow, "monitorId", v.MonitorID, "panelSide",
                         v.PanelSide, "tabOpen", v.TabOpen, "tabPos", v.TabPos, "tabHidden", v.TabHidden, "autoBackup",
                         v.AutoBackup, "vaultLockMinutes", v.VaultLockMinutes));
  // Read apart from the other fields, since null has to clear the list, while null for a text or
  // flag keeps its value.
  return readList(j, "tabOrder", v.TabOrder);
}

Status FromJson(const Json& j, Config& v) {
  VELMORA_TRY(ReadFields(j));  // rejects anything but an object or null
  VELMORA_TRY(readList(j, "folders", v.Folders));
  VELMORA_TRY(readList(j, "sites", v.Sites));
  VELMORA_TRY(readList(j, "actions", v.Actions));
  // Decoded into the settings already in the record: a file whose "settings" holds just "theme"
  // keeps the other values.
  return ReadFields(j, "settings", v.Settings);
}

}  // namespace velmora::config
