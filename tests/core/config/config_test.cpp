/*
 * Checks that the program's JSON config survives loading, repair and saving. The file tests write
 * a text into a temporary folder, pass it to Load with a fixed home folder, and compare the
 * returned config or the bytes on disk; Load hands back a usable config along with its status even
 * when it fails. Saved text is loaded again to show that nothing is lost on the way. The last two
 * tests need no file: they take Settings through JSON and call RepairChoices directly.
 */
#include "core/config/config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::config {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

// The default tab order written out by hand, so that it can be compared with what Default returns.
const std::vector<std::string> kTabs{"home", "deadlines", "docs", "requisites", "notepad", "settings"};

// The defaults name folders in the home folder; a fixed one keeps the expected text fixed.
const std::string kHome = "/home/tester";

// gtest builds a new fixture for each test, so every test starts with its own folder and without a
// config.json.
class ConfigTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string path() const { return tmp.file("config.json"); }

  // Loads a file holding `text`; the load must succeed.
  Config loadText(const std::string& text) {
    // Replaces the file of an earlier call, so one test can load several texts in turn.
    WriteFile(path(), text);
    auto loaded = Load(path(), kHome);
    // Does not stop the test: after a failed load the caller goes on with the config that came
    // back.
    EXPECT_TRUE(loaded.status) << text << " -> " << loaded.status.error().message;
    return loaded.config;
  }

  TempDir tmp;
};

// Compared byte for byte, so it fixes the key order, the two-space indent, the unescaped Cyrillic
// and the missing newline at the end. A new setting or a changed default has to be entered here as
// well.
constexpr const char* kDefaultText = R"({
  "folders": [
    {
      "name": "Документы",
      "path": "/home/tester/Documents"
    },
    {
      "name": "Загрузки",
      "path": "/home/tester/Downloads"
    }
  ],
  "sites": [
    {
      "name": "ЕГРЮЛ ФНС",
      "url": "https://egrul.nalog.ru/"
    },
    {
      "name": "Проверка ИНН",
      "url": "https://service.nalog.ru/inn.do"
    },
    {
      "name": "КонсультантПлюс",
      "url": "https://www.consultant.ru/"
    },
    {
      "name": "Гарант",
      "url": "https://www.garant.ru/"
    },
    {
      "name": "ФНС России",
      "url": "https://www.nalog.gov.ru/"
    }
  ],
  "actions": [
    {
      "name": "Калькулятор",
      "cmd": "gnome-calculator"
    },
    {
      "name": "Блокнот",
      "cmd": "gedit"
    }
  ],
  "settings": {
    "theme": "dark",
    "hotkey": "Ctrl+Alt+P",
    "autostart": false,
    "calendarAutoUpdate": false,
    "edgeShow": true,
    "monitorId": "",
    "panelSide": "right",
    "tabOrder": [
      "home",
      "deadlines",
      "docs",
      "requisites",
      "notepad",
      "settings"
    ],
    "tabOpen": "edge",
    "tabPos": "center",
    "tabHidden": false,
    "autoBackup": true,
    "vaultLockMinutes": 5
  }
})";

// A missing file is a normal first start and not an error: the status is good and the defaults are
// on disk afterwards.
TEST_F(ConfigTest, MissingFileIsCreatedWithTheDefaults) {
  auto loaded = Load(path(), kHome);
  ASSERT_TRUE(loaded.status);
  EXPECT_EQ(loaded.config, Default(kHome));
  EXPECT_EQ(ReadFile(path()), kDefaultText);
#ifndef _WIN32  // Windows keeps no POSIX permission bits
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~static_cast<unsigned>(::umask(::umask(0))));
#endif
}

TEST_F(ConfigTest, UnwritableOrUnreadableFileGivesDefaultsAndTheError) {
  // With no file there, Load tries to write the defaults, and the missing parent folder makes that
  // fail. The folder must not be created as a side effect.
  auto unwritable = Load(tmp.file("no-such-folder/config.json"), kHome);
  EXPECT_FALSE(unwritable.status);
  EXPECT_EQ(unwritable.config, Default(kHome));
  EXPECT_FALSE(fs::exists(tmp.path() / "no-such-folder"));

  fs::create_directories(path());  // a folder where the file should be
  auto unreadable = Load(path(), kHome);
  EXPECT_FALSE(unreadable.status);
  EXPECT_EQ(unreadable.config, Default(kHome));
}

// Decoding is all or nothing. In the second text "theme" is fine and only "hotkey" has the wrong
// type, yet "light" must not leak into the result. The file keeps its bytes, so the user's text is
// not overwritten by defaults. An empty file is an error too.
TEST_F(ConfigTest, UndecodableFileGivesFreshDefaultsAndStaysUnchanged) {
  const char* texts[] = {
      R"({"settings": {"theme": "light"},})",                  // trailing comma
      R"({"settings": {"theme": "light", "hotkey": 5}})",      // wrong type after a good key
      R"({"folders": "C:\\", "settings": {"theme": "gold"}})",
      R"({"folders": [{"name": 1}]})",
      R"([1, 2])",
      "",
  };
  for (const char* text : texts) {
    WriteFile(path(), text);
    auto loaded = Load(path(), kHome);
    EXPECT_FALSE(loaded.status) << text;
    EXPECT_EQ(loaded.config, Default(kHome)) << text;
    EXPECT_EQ(ReadFile(path()), text);
  }
}

TEST_F(ConfigTest, PartialFileKeepsDefaultsForAbsentKeys) {
  Config want = Default(kHome);
  want.Settings.Theme = "light";
  EXPECT_EQ(loadText(R"({"settings": {"theme": "light"}})"), want);
  // An empty list is a value and replaces the default folders; a null "settings" and an unknown
  // key do not fail the load.
  EXPECT_EQ(loadText(R"({"settings": null, "folders": [], "extra": 1})").Folders, std::vector<Folder>{});
  // A document that is just null sets nothing and loads as the defaults, unlike an empty file.
  EXPECT_EQ(loadText("null"), Default(kHome));
  // Files written before the daily backup existed have no key for it: it stays on.
  EXPECT_TRUE(loadText(R"({"settings": {"theme": "light", "tabHidden": false}})").Settings.AutoBackup);
  EXPECT_FALSE(loadText(R"({"settings": {"autoBackup": false}})").Settings.AutoBackup);
}

// This holds for keys only. Values are matched exactly: the repair table below treats "Left" and
// "Edge" as unknown.
TEST_F(ConfigTest, KeysMatchWithoutRegardToCase) {
  const Config c = loadText(R"({"FOLDERS": [{"Name": "Проекты", "PATH": "/srv/p"}],
                                "Settings": {"THEME": "gold", "TabOrder": ["docs"], "edgeshow": false,
                                             "tabopen": "click", "MonitorID": "m2", "AUTOSTART": true}})");
  EXPECT_EQ(c.Folders, (std::vector<Folder>{{"Проекты", "/srv/p"}}));
  EXPECT_EQ(c.Settings.Theme, "gold");
  EXPECT_EQ(c.Settings.TabOrder->front(), "docs");
  EXPECT_EQ(c.Settings.TabOpen, "click");
  EXPECT_EQ(c.Settings.MonitorID, "m2");
  EXPECT_TRUE(c.Settings.Autostart);
}

// An empty list and an absent one are different states, and both must survive a save. Inside a
// list, a null entry becomes a record with empty fields, as does a field that was left out.
TEST_F(ConfigTest, ListsReplaceTheDefaultsWholeAndNullMakesThemAbsent) {
  const Config c = loadText(R"({"folders": [], "sites": null, "actions": [{"name": "Сценарий"}, null]})");
  ASSERT_TRUE(c.Folders);
  EXPECT_TRUE(c.Folders->empty());
  EXPECT_FALSE(c.Sites);
  EXPECT_EQ(c.Actions, (std::vector<Action>{{"Сценарий", ""}, {"", ""}}));

  ASSERT_TRUE(Save(path(), c));
  const std::string text = ReadFile(path());
  EXPECT_NE(text.find("\"folders\": [],"), std::string::npos) << text;
  // The absent list is written as null and its key is kept, because a missing key would bring the
  // default sites back at the next load.
  EXPECT_NE(text.find("\"sites\": null,"), std::string::npos) << text;
  EXPECT_EQ(loadText(text), c);
}

// Each row: stored settings -> the fields the repairs must produce.
TEST_F(ConfigTest, BadSettingsAreRepairedInOrder) {
  struct Case {
    const char* settings;
    Settings want;  // only the fields set below are compared
  };
  auto base = [] { return Default(kHome).Settings; };
  // Starts from the defaults and changes the given fields. Since whole records are compared, a
  // repair that touches some other field fails the row too.
  auto with = [&](auto change) {
    Settings s = base();
    change(s);
    return s;
  };
  // For the tab order, unknown names and repeats are dropped, then the missing tabs are appended
  // in default order: notepad, home, notepad, journal gives notepad, home, deadlines, docs,
  // requisites, settings. "Home" is unknown, so in the fourth row "settings" stays first and
  // "home" joins behind it.
  const Case cases[] = {
      {R"({"tabOrder": ["notepad", "home", "notepad", "journal"]})",
       with([](Settings& s) { s.TabOrder = {{"notepad", "home", "deadlines", "docs", "requisites", "settings"}}; })},
      {R"({"tabOrder": []})", base()},
      {R"({"tabOrder": null})", base()},
      {R"({"tabOrder": ["Home", "settings"]})",
       with([](Settings& s) { s.TabOrder = {{"settings", "home", "deadlines", "docs", "requisites", "notepad"}}; })},
      {R"({"tabOpen": "Edge", "edgeShow": true})", base()},
      {R"({"tabOpen": "Edge", "edgeShow": false})", with([](Settings& s) {
         // An unknown tabOpen is chosen by the stored edgeShow: true gives "edge", as in the row
         // above, and false gives "hover".
         s.TabOpen = "hover";
         s.EdgeShow = false;
       })},
      {R"({"tabOpen": "", "edgeShow": false, "tabHidden": true})", with([](Settings& s) {
         // tabHidden was true in the text but comes out false: it is kept only together with
         // "edge".
         s.TabOpen = "hover";
         s.EdgeShow = false;
       })},
      {R"({"tabOpen": "click", "tabHidden": true, "edgeShow": true})", with([](Settings& s) {
         // A known tabOpen wins over edgeShow, which is then set to match it: false for "click"
         // here, true for "edge" in the next row. The order matters, because tabOpen has to be
         // settled from the old edgeShow before that is overwritten.
         s.TabOpen = "click";
         s.EdgeShow = false;
       })},
      {R"({"tabOpen": "edge", "edgeShow": false, "tabHidden": true})", with([](Settings& s) { s.TabHidden = true; })},
      {R"({"panelSide": "Left"})", base()},
      {R"({"panelSide": "left"})", with([](Settings& s) { s.PanelSide = "left"; })},
      {R"({"tabPos": "middle"})", base()},
      {R"({"tabPos": "bottom"})", with([](Settings& s) { s.TabPos = "bottom"; })},
      {R"({"theme": "blue"})", base()},
      {R"({"theme": ""})", base()},
      {R"({"theme": "emerald"})", with([](Settings& s) { s.Theme = "emerald"; })},
      {R"({"hotkey": ""})", base()},
      {R"({"hotkey": "Ctrl+Shift+F12", "monitorId": "\\\\.\\DISPLAY2", "calendarAutoUpdate": true})",
       with([](Settings& s) {
         s.Hotkey = "Ctrl+Shift+F12";
         // JSON doubles each backslash, so the text has twice as many as the value read.
         s.MonitorID = R"(\\.\DISPLAY2)";
         s.CalendarAutoUpdate = true;
       })},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"settings": )") + c.settings + "}";
    EXPECT_EQ(loadText(text).Settings, c.want) << c.settings;
    EXPECT_EQ(ReadFile(path()), text) << "a repaired record is not written back";
  }
}

TEST_F(ConfigTest, AngleBracketsAndAmpersandAreEscapedAndReadBack) {
  Config c = Default(kHome);
  c.Sites = std::vector<Site>{{"Поиск <ФНС>", "https://example.ru/?a=1&b=2"}};
  // The raw string holds a real tab character before "end", which must reach the file as \t, next
  // to the escaped quotes and backslash.
  c.Actions = std::vector<Action>{{"Кавычки", R"(cmd /c "echo \ tab	end")"}};
  ASSERT_TRUE(Save(path(), c));
  const std::string text = ReadFile(path());
  EXPECT_NE(text.find(R"("url": "https://example.ru/?a=1\u0026b=2")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("name": "Поиск \u003cФНС\u003e")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("cmd": "cmd /c \"echo \\ tab\tend\"")"), std::string::npos) << text;
  EXPECT_EQ(loadText(text), c);
}

TEST_F(ConfigTest, SaveReplacesTheFileAndReportsWriteErrors) {
  // Longer than the new content, so a save that wrote over the old bytes without cutting the file
  // would leave spaces at the end.
  WriteFile(path(), std::string(5000, ' ') + "{}");
  ASSERT_TRUE(Save(path(), Default(kHome)));
  EXPECT_EQ(ReadFile(path()), kDefaultText);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
  // The config is the only entry left; a helper file used while saving may not remain in the
  // folder.
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(Save(tmp.file("missing/config.json"), Default(kHome)));
}

// Changing one result must not show in the next, so Default may not hand out shared lists.
TEST_F(ConfigTest, DefaultsAreFreshOnEveryCall) {
  Config a = Default(kHome);
  a.Folders->clear();
  a.Settings.TabOrder->push_back("extra");
  const Config b = Default(kHome);
  EXPECT_EQ(b.Folders->size(), 2u);
  EXPECT_EQ(b.Settings.TabOrder, kTabs);
}

TEST(SettingsJsonTest, CrossesToThePageInKeyOrderAndBack) {
  Settings s = Default(kHome).Settings;
  s.MonitorID = "m1";
  const Json j = s;
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  // The order is part of the check: a JSON type that sorts its keys would put "autoBackup" first.
  EXPECT_EQ(keys, (std::vector<std::string>{"theme", "hotkey", "autostart", "calendarAutoUpdate", "edgeShow",
                                            "monitorId", "panelSide", "tabOrder", "tabOpen", "tabPos", "tabHidden",
                                            "autoBackup", "vaultLockMinutes"}));
  auto back = Decode<Settings>(j);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  // The page leaves edgeShow out; it arrives as false, and a missing list stays absent.
  auto fromPage = Decode<Settings>(Json::parse(R"({"theme": "gold", "tabOpen": "click"})"));
  ASSERT_TRUE(fromPage);
  // Decode alone starts from a blank record, whereas Load fills absent keys with defaults, where
  // edgeShow is true.
  EXPECT_FALSE(fromPage->EdgeShow);
  EXPECT_FALSE(fromPage->TabOrder);
  EXPECT_EQ(Json(*fromPage)["tabOrder"], nullptr);
  EXPECT_FALSE(Decode<Settings>(Json::parse(R"({"tabOrder": "home"})")));
}

// "sideways" is unknown and EdgeShow is true, so the result is "edge", and with "edge" TabHidden
// may stay. The position and theme are not set here and must still come out as the defaults.
TEST(RepairChoicesTest, FollowsTheGivenEdgeShow) {
  Settings s;
  s.TabOpen = "sideways";
  s.EdgeShow = true;
  s.TabHidden = true;
  RepairChoices(s);
  EXPECT_EQ(s.TabOpen, "edge");
  EXPECT_TRUE(s.TabHidden);
  EXPECT_EQ(s.TabPos, "center");
  EXPECT_EQ(s.Theme, "dark");
}

}  // namespace
}  // namespace velmora::config
