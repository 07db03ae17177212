// The launcher of the home tab: tiles with their validation and how each kind opens, the
// scripts folder, the pickers, the configuration file, and the clipboard and monitor calls.

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/config/config.h"
#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// A program file as this system knows one: on Linux by its execute permission, on Windows,
// which has none, by its extension.
#ifdef _WIN32
constexpr const char* kProgramExt = ".exe";
#else
constexpr const char* kProgramExt = "";
#endif

// Default perm_options replace the whole mode, so the file ends up as 0700: the owner's execute
// bit makes it a program on Linux, while on Windows callers add kProgramExt to the name. WriteFile
// alone gives the counterpart, a file that must not count as a program.
void WriteProgram(const fs::path& path) {
  WriteFile(path, "#!/bin/sh\n");
  fs::permissions(path, fs::perms::owner_all);
}

// The file of the running test program.
fs::path OwnProgramFile() {
#ifdef _WIN32
  // Sized for the longest path Windows can report, so the call needs no retry with a larger
  // buffer.
  wchar_t name[32768];
  // n is the length without the closing NUL, so the string built from name and n holds the path
  // and nothing after it.
  const DWORD n = ::GetModuleFileNameW(nullptr, name, static_cast<DWORD>(std::size(name)));
  return fs::path(std::wstring(name, n));
#else
  // The kernel keeps this link pointing at the running binary, so the result does not depend on
  // the working directory or on how the test was started.
  return fs::read_symlink("/proc/self/exe");
#endif
}

// Shared fixture: a test calls the app by method name with a JSON array of arguments and then
// looks at what reached the fakes. fake.shell keeps two separate lists, opened for documents,
// folders and addresses, started for programs with their arguments, so a test can tell which way a
// tile or script went. Events for the page collect in sink, and taking them empties it, which is
// why tests drain it after their preparation.
class LauncherTest : public AppTest {
 protected:
  // Returns a copy made while the fake's mutex is held, so the test compares a stable snapshot and
  // holds no lock during its next call.
  std::vector<std::string> Opened() {
    std::lock_guard lock(fake.shell.mu);
    return fake.shell.opened;
  }
  std::vector<FakeShell::Started> Started() {
    std::lock_guard lock(fake.shell.mu);
    return fake.shell.started;
  }
  Json Tiles() { return OkCall("ListTiles"); }
  // Relies on ListTiles giving the newest tile last. Call it only after a successful AddTile,
  // because back() on an empty array is undefined.
  std::int64_t LastTileId() { return Tiles().back()["id"].get<std::int64_t>(); }
  fs::path Scripts() { return paths->ScriptsDir(); }
};

// Kind, name and target are each trimmed before they are checked and stored: " site " is accepted
// as site and " fedsfm.ru " is kept as fedsfm.ru. The site target is stored as typed, without a
// scheme, which is added only on opening.
TEST_F(LauncherTest, AddTileTrimsValidatesAndAnnounces) {
  const std::string folder = paths::Utf8Of(dir.path());
  OkCall("AddTile", Json::array({" site ", "  Росфинмониторинг ", " fedsfm.ru "}));
  OkCall("AddTile", Json::array({"folder", "Папка", folder}));
  OkCall("AddTile", Json::array({"action", "Блокнот", "gedit --new-window"}));
  // One event for each successful add, with nothing merged even though the three calls follow each
  // other directly.
  EXPECT_EQ(sink.TakeNames(), (std::vector<std::string>{"tiles:changed", "tiles:changed", "tiles:changed"}));
  const Json tiles = Tiles();
  // ASSERT rather than EXPECT: with fewer tiles the indexing below would read past the end of the
  // array.
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0]["kind"], "site");
  EXPECT_EQ(tiles[0]["name"], "Росфинмониторинг");
  EXPECT_EQ(tiles[0]["target"], "fedsfm.ru");
  EXPECT_EQ(tiles[0]["profileId"], 1);
  EXPECT_EQ(tiles[1]["target"], folder);
  EXPECT_EQ(tiles[2]["kind"], "action");
}

// Each case breaks one rule and expects the exact message. Kinds compare case-sensitively after
// trimming, so "Folder" is refused, and "  script " is quoted back as script. Since all the cases
// run before the final checks, a single stray tile or event from any of them fails the test.
TEST_F(LauncherTest, AddTileRefusalsChangeNothing) {
  struct Case {
    Json args;
    std::string error;
  };
  // Never created, so the folder check has to fail on it.
  const std::string missing = paths::Utf8Of(dir.path() / u8"нет такой");
  // The strings with a NUL are built with an explicit length, because a plain literal would end at
  // the NUL and test nothing. The count covers the NUL itself: "gedit", NUL and " -x" make 5 + 1 +
  // 3 = 9 bytes. The expected messages show the NUL as the visible text \x00.
  const Case cases[] = {
      {Json::array({"Folder", "x", "/tmp"}), "неизвестный тип плитки: Folder"},
      {Json::array({"  script ", "x", "y"}), "неизвестный тип плитки: script"},
      {Json::array({"", "x", "y"}), "неизвестный тип плитки: "},
      {Json::array({"site", "   ", "example.org"}), "заполните название и путь/адрес"},
      {Json::array({"action", "Имя", " \t "}), "заполните название и путь/адрес"},
      {Json::array({"folder", "Архив", missing}), "папка недоступна: " + missing},
      // The system would cut the target at the NUL: another folder, address or program.
      {Json::array({"folder", "Папка", paths::Utf8Of(dir.path()) + std::string("\0/etc", 5)}),
       "путь/адрес содержит нулевой символ: \"" + paths::Utf8Of(dir.path()) + "\\x00/etc\""},
      {Json::array({"site", "Сайт", std::string("example.org\0.evil", 17)}),
       "путь/адрес содержит нулевой символ: \"example.org\\x00.evil\""},
      {Json::array({"action", "Команда", std::string("gedit\0 -x", 9)}),
       "путь/адрес содержит нулевой символ: \"gedit\\x00 -x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrCall("AddTile", c.args), c.error) << c.args.dump();
  EXPECT_TRUE(Tiles().empty());
  // empty() is also true for a JSON null, so this line is what proves that the page gets an empty
  // list.
  EXPECT_TRUE(Tiles().is_array());
  EXPECT_TRUE(sink.Take().empty());
}

// The check for kind folder asks whether the path exists, not whether it is a directory, and the
// file then goes to the shell by the same route as a folder.
TEST_F(LauncherTest, AFolderTileMayNameAFile) {
  WriteFile(dir.path() / u8"Регламент.pdf", "%PDF");
  const std::string file = paths::Utf8Of(dir.path() / u8"Регламент.pdf");
  OkCall("AddTile", Json::array({"folder", "Регламент", file}));
  OkCall("OpenTile", Json::array({LastTileId()}));
  EXPECT_EQ(Opened(), std::vector<std::string>{file});
}

// An update replaces name and target with trimmed values but leaves the stored kind as it was.
TEST_F(LauncherTest, UpdateTileKeepsTheKindAndValidatesNameAndTarget) {
  OkCall("AddTile", Json::array({"site", "Сайт", "example.org"}));
  const std::int64_t id = LastTileId();
  // Drops the event of the AddTile above, so that the next check sees only what UpdateTile sent.
  sink.Take();

  OkCall("UpdateTile", Json::array({id, "folder-ignored", " Новый ", " example.com "}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"tiles:changed"});
  EXPECT_EQ(Tiles()[0]["kind"], "site");
  EXPECT_EQ(Tiles()[0]["name"], "Новый");
  EXPECT_EQ(Tiles()[0]["target"], "example.com");

  EXPECT_EQ(ErrCall("UpdateTile", Json::array({id, "site", "", "x"})), "заполните название и путь/адрес");
  const std::string missing = paths::Utf8Of(dir.path() / "gone");
  // The kind passed in is never stored, yet it still selects the check: given as "folder", a
  // missing path is refused even though the tile is a site.
  EXPECT_EQ(ErrCall("UpdateTile", Json::array({id, "folder", "n", missing})), "папка недоступна: " + missing);
  // Both refusals must leave the values of the last successful update in place, without a
  // half-applied name or target, and announce nothing.
  EXPECT_EQ(Tiles()[0]["name"], "Новый");
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(LauncherTest, DeleteTileAnnounces) {
  OkCall("AddTile", Json::array({"site", "Сайт", "example.org"}));
  sink.Take();
  OkCall("DeleteTile", Json::array({LastTileId()}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"tiles:changed"});
  EXPECT_TRUE(Tiles().empty());
}

TEST_F(LauncherTest, SitesOpenWithAnHttpsAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fedsfm.ru", "https://fedsfm.ru"},
      {"http://old.example", "http://old.example"},
      {"https://egrul.nalog.ru/", "https://egrul.nalog.ru/"},
      {"HTTPS://Upper.example", "https://HTTPS://Upper.example"},
  };
  for (const auto& [target, opened] : cases) {
    OkCall("AddTile", Json::array({"site", "s", target}));
    OkCall("OpenTile", Json::array({LastTileId()}));
    // The fake's list grows over the whole loop, so the newest entry belongs to the tile just
    // opened.
    EXPECT_EQ(Opened().back(), opened);
  }
}

TEST_F(LauncherTest, OpenTileFindsOnlyTheCurrentProfilesKnownTiles) {
  OkCall("AddTile", Json::array({"site", "Свой", "example.org"}));
  const std::int64_t own = LastTileId();
  // Written straight into the store, past the validation in AddTile, which would refuse this kind.
  // It stands for a row whose kind the launcher does not know, and opening it gives the same
  // message as an id that does not exist.
  const auto other = *store->AddTile(1, "weird", "Странная", "x");
  EXPECT_EQ(ErrCall("OpenTile", Json::array({other})), "плитка не найдена");
  EXPECT_EQ(ErrCall("OpenTile", Json::array({9999})), "плитка не найдена");
  OkCall("AddProfile", Json::array({"Второй"}));
  // The new profile has become the current one, so a valid tile of the first profile is no longer
  // found.
  EXPECT_EQ(ErrCall("OpenTile", Json::array({own})), "плитка не найдена");
  EXPECT_TRUE(Opened().empty());
}

// The folder passes the check when the tile is added and is removed afterwards, so the refusal
// shows that OpenTile checks the path again and hands nothing to the shell.
TEST_F(LauncherTest, AFolderTileWhoseFolderVanishedIsNotOpened) {
  const fs::path folder = dir.path() / u8"Входящие";
  fs::create_directory(folder);
  OkCall("AddTile", Json::array({"folder", "Входящие", paths::Utf8Of(folder)}));
  fs::remove(folder);
  EXPECT_EQ(ErrCall("OpenTile", Json::array({LastTileId()})), "папка недоступна: " + paths::Utf8Of(folder));
  EXPECT_TRUE(Opened().empty());
}

// Three action targets cover the choice made on opening. A quoted path to a program is started
// with the remaining words as arguments, a bare command name is started as written, and a quoted
// path to a document is opened.
TEST_F(LauncherTest, ActionsStartProgramsAndOpenDocuments) {
  WriteFile(dir.path() / u8"Анкета клиента.docx", "doc");
  // The space in "my tools" matters: without the quotes in the target the path would split into
  // two words.
  const fs::path tool = dir.path() / "my tools" / (std::string("sync") + kProgramExt);
  fs::create_directories(tool.parent_path());
  WriteProgram(tool);

  OkCall("AddTile", Json::array({"action", "Синхр", "\"" + paths::Utf8Of(tool) + "\" --all \"two words\""}));
  OkCall("OpenTile", Json::array({LastTileId()}));
  OkCall("AddTile", Json::array({"action", "Почта", "thunderbird -compose"}));
  OkCall("OpenTile", Json::array({LastTileId()}));
  OkCall("AddTile", Json::array({"action", "Анкета", "\"" + paths::Utf8Of(dir.path() / u8"Анкета клиента.docx") + "\""}));
  OkCall("OpenTile", Json::array({LastTileId()}));

  const auto started = Started();
  // Only two of the three tiles start something. The document must appear in Opened() and not
  // here.
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].program, paths::Utf8Of(tool));
  // Quotes group words and are then removed: --all "two words" becomes two arguments, not three.
  EXPECT_EQ(started[0].args, (std::vector<std::string>{"--all", "two words"}));
  // Programs started from a tile keep their window, unlike those started by RunScript.
  EXPECT_FALSE(started[0].hidden);
  EXPECT_EQ(started[1].program, "thunderbird");
  EXPECT_EQ(started[1].args, std::vector<std::string>{"-compose"});
  EXPECT_EQ(Opened(), std::vector<std::string>{paths::Utf8Of(dir.path() / u8"Анкета клиента.docx")});
}

#ifndef _WIN32  // sh, python3 and desktop launchers are the Linux desktop's
// The files are written without an execute bit, so it is the extension that selects the
// interpreter, and ".PY" shows that its case does not matter. The script's own path becomes the
// first argument, followed by the words of the target: "backup.sh --full" runs as sh with
// backup.sh and --full. A .desktop entry goes through gio launch in the same way.
TEST_F(LauncherTest, ActionScriptsAndLaunchersRunWithoutBeingExecutable) {
  const fs::path sh = dir.path() / "backup.sh";
  const fs::path py = dir.path() / "report.PY";
  const fs::path entry = dir.path() / u8"Калькулятор.desktop";
  WriteFile(sh, "echo b\n");
  WriteFile(py, "print(1)\n");
  WriteFile(entry, "[Desktop Entry]\nType=Application\nExec=true\n");
  for (const std::string& target : {paths::Utf8Of(sh) + " --full", paths::Utf8Of(py), "\"" + paths::Utf8Of(entry) + "\" a.txt"}) {
    OkCall("AddTile", Json::array({"action", "x", target}));
    OkCall("OpenTile", Json::array({LastTileId()}));
  }
  const auto started = Started();
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].program, "sh");
  EXPECT_EQ(started[0].args, (std::vector<std::string>{paths::Utf8Of(sh), "--full"}));
  EXPECT_EQ(started[1].program, "python3");
  EXPECT_EQ(started[1].args, std::vector<std::string>{paths::Utf8Of(py)});
  EXPECT_EQ(started[2].program, "gio");
  EXPECT_EQ(started[2].args, (std::vector<std::string>{"launch", paths::Utf8Of(entry), "a.txt"}));
  EXPECT_TRUE(Opened().empty());
}
#endif

// The error text of the shell must come back word for word as the error of OpenTile, with no
// prefix or translation added.
TEST_F(LauncherTest, AShellRefusalReachesThePage) {
  fake.shell.error = "не удалось открыть \"nosuch\" (код 2)";
  OkCall("AddTile", Json::array({"action", "x", "nosuch"}));
  EXPECT_EQ(ErrCall("OpenTile", Json::array({LastTileId()})), "не удалось открыть \"nosuch\" (код 2)");
}

// The folder mixes files to be listed with ones to be left out: a text file, a plain file without
// the execute bit, and scripts of the other desktop.
TEST_F(LauncherTest, ListScriptsShowsWhatThisDesktopCanRunByName) {
  fs::create_directories(Scripts());
  WriteFile(Scripts() / "b.sh", "echo b\n");
  WriteFile(Scripts() / "A.PY", "print('a')\n");
  WriteFile(Scripts() / "notes.txt", "x");
  WriteFile(Scripts() / "legacy.bat", "echo");
  WriteFile(Scripts() / "tool.ps1", "echo");
  WriteProgram(Scripts() / (std::string("cleanup") + kProgramExt));
  WriteFile(Scripts() / "readme", "not executable");
  // A directory whose name looks like a script, which must not be listed.
  fs::create_directory(Scripts() / "old.sh");

  // By name without the extension, in byte order: capitals sort first.
  // Each desktop lists only its own kinds.
  const std::vector<std::pair<std::string, std::string>> want = {
#ifdef _WIN32
      {"cleanup", "cleanup.exe"},
      {"legacy", "legacy.bat"},
      {"tool", "tool.ps1"},
#else
      {"A", "A.PY"},
      {"b", "b.sh"},
      {"cleanup", "cleanup"},
#endif
  };
  const Json scripts = OkCall("ListScripts");
  // Stops here on a wrong count, since the loop indexes scripts by the length of want. The dump
  // shows which file was extra or absent.
  ASSERT_EQ(scripts.size(), want.size()) << scripts.dump();
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(scripts[i]["name"], want[i].first) << i;
    EXPECT_EQ(scripts[i]["path"], paths::Utf8Of(Scripts() / want[i].second)) << i;
  }
}

// An absent folder is an ordinary state: the answer is an empty array, neither an error nor null.
TEST_F(LauncherTest, ListScriptsWithoutTheFolderIsEmpty) {
  fs::remove_all(Scripts());
  const Json scripts = OkCall("ListScripts");
  EXPECT_TRUE(scripts.is_array());
  EXPECT_TRUE(scripts.empty());
}

// Six files go through RunScript, and each must end up in exactly one of the two lists, in call
// order. On Linux a.sh, b.py and c are started, and the other three are opened.
TEST_F(LauncherTest, RunScriptRunsHiddenByKind) {
  fs::create_directories(Scripts());
  WriteFile(Scripts() / "a.sh", "echo a\n");
  WriteFile(Scripts() / "b.py", "print('b')\n");
  const std::string program = std::string("c") + kProgramExt;
  WriteProgram(Scripts() / program);
  WriteFile(Scripts() / "notes.txt", "x");
  WriteFile(Scripts() / "d.bat", "echo d");
  WriteFile(Scripts() / "e.ps1", "echo e");
  // RunScript passes on the path with links resolved, so the expected paths must be built from the
  // canonical folder. Otherwise the test would fail wherever the temporary directory lies behind a
  // symbolic link.
  const fs::path real = fs::canonical(Scripts());
  const auto in = [&](const char* name) { return paths::Utf8Of(real / name); };

  for (const char* name : {"a.sh", "b.py", program.c_str(), "notes.txt", "d.bat", "e.ps1"})
    OkCall("RunScript", Json::array({paths::Utf8Of(Scripts() / name)}));
  struct Want {
    std::string program;
    std::vector<std::string> args;
  };
  const std::vector<Want> want = {
#ifdef _WIN32
      {"cmd.exe", {"/c", in("d.bat")}},
      {"powershell.exe", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File", in("e.ps1")}},
#else
      {"sh", {in("a.sh")}},
      {"python3", {in("b.py")}},
      {in("c"), {}},
#endif
  };
  const auto started = Started();
  ASSERT_EQ(started.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(started[i].program, want[i].program) << i;
    EXPECT_EQ(started[i].args, want[i].args) << i;
    // Scripts run without a visible window, whichever interpreter was chosen.
    EXPECT_TRUE(started[i].hidden) << i;
  }
  // What this desktop cannot run is opened as a document, the other desktop's scripts too. A
  // Windows program is opened as well, which starts it.
#ifdef _WIN32
  EXPECT_EQ(Opened(), (std::vector<std::string>{in("a.sh"), in("b.py"), in("c.exe"), in("notes.txt")}));
#else
  EXPECT_EQ(Opened(), (std::vector<std::string>{in("notes.txt"), in("d.bat"), in("e.ps1")}));
#endif
}

// The check works on the resolved path, not on its text: "scripts/../evil.sh" begins with the
// right folder and is still refused, and so is a link inside the folder that points out of it.
TEST_F(LauncherTest, RunScriptRefusesPathsElsewhere) {
  fs::create_directories(Scripts());
  WriteFile(dir.path() / "evil.sh", "echo evil\n");
  EXPECT_EQ(ErrCall("RunScript", Json::array({paths::Utf8Of(dir.path() / "evil.sh")})), "скрипт вне папки scripts");
  EXPECT_EQ(ErrCall("RunScript", Json::array({paths::Utf8Of(Scripts() / ".." / "evil.sh")})), "скрипт вне папки scripts");
#ifndef _WIN32  // symbolic links need a privilege on Windows
  fs::create_symlink(dir.path() / "evil.sh", Scripts() / "link.sh");
  EXPECT_EQ(ErrCall("RunScript", Json::array({paths::Utf8Of(Scripts() / "link.sh")})), "скрипт вне папки scripts");
#endif
  // A path inside the folder that does not exist gets its own message, so the user can tell a
  // deleted script from a misplaced one.
  EXPECT_EQ(ErrCall("RunScript", Json::array({paths::Utf8Of(Scripts() / "deleted.sh")})), "скрипт не найден");
  WriteFile(Scripts() / "a.sh", "echo a\n");
  // Everything before the NUL names the existing a.sh, so a system call that stops at the NUL
  // would find a valid script. The refusal must therefore come from looking at the whole string.
  const std::string cut = paths::Utf8Of(Scripts() / "a.sh") + std::string("\0.txt", 5);
  EXPECT_TRUE(ErrCall("RunScript", Json::array({cut})).starts_with("путь скрипта содержит нулевой символ: "));
  // Covers all the refusals above at once: none of them may have reached the shell in either way.
  EXPECT_TRUE(Started().empty());
  EXPECT_TRUE(Opened().empty());
}

TEST_F(LauncherTest, OpenScriptsDirCreatesTheFolderFirst) {
  // Removes the folder first, so its existence afterwards can only come from the call.
  fs::remove_all(Scripts());
  OkCall("OpenScriptsDir");
  EXPECT_TRUE(fs::is_directory(Scripts()));
  EXPECT_EQ(Opened(), std::vector<std::string>{paths::Utf8Of(Scripts())});
}

TEST_F(LauncherTest, PickersAnswerWhatTheUserChose) {
  // With no path set in the fake the answer is an empty string and still a success, so callers
  // must treat "" as nothing chosen.
  EXPECT_EQ(OkCall("PickFolder"), "");
  {
    // The lock lives only in this block. Were it still held during PickFolder, a fake that takes
    // the same mutex would block on it.
    std::lock_guard lock(fake.dialogs.mu);
    fake.dialogs.pickPath = "/home/u/Документы";
  }
  EXPECT_EQ(OkCall("PickFolder"), "/home/u/Документы");
  EXPECT_EQ(OkCall("PickProgram"), "/home/u/Документы");
}

TEST_F(LauncherTest, ProgramPickerPreselectsWhatTheLauncherRunsHere) {
  // Called before the lock is taken, for the same reason. Only the filters recorded by the fake
  // matter here, not the answer.
  OkCall("PickProgram");
  std::lock_guard lock(fake.dialogs.mu);
  // One entry for each file dialog shown, each holding that dialog's list of filters. The first
  // filter is the preselected one.
  ASSERT_EQ(fake.dialogs.fileFilters.size(), 1u);
  const auto& filters = fake.dialogs.fileFilters[0];
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].label, "Все файлы");
#ifdef _WIN32
  // Programs, scripts and shortcuts by their extension; nothing of Linux.
  EXPECT_EQ(filters[0].label, "Программы и скрипты (*.exe;*.bat;*.cmd;*.ps1;*.lnk)");
  EXPECT_EQ(filters[0].pattern, "*.exe;*.bat;*.cmd;*.ps1;*.lnk");
  EXPECT_EQ(filters[1].pattern, "*.*");
#else
  // Scripts, launchers and programs without an extension (by their type); nothing of Windows.
  for (const char* offered : {"*.sh", "*.py", "*.desktop", "application/x-executable", "application/x-shellscript"})
    EXPECT_NE(filters[0].pattern.find(offered), std::string::npos) << offered;
  EXPECT_EQ(filters[0].pattern.find("*.exe"), std::string::npos);
  EXPECT_EQ(filters[1].pattern, "*");
#endif
}

// The running program is the test binary itself, so its own folder is the expected one.
TEST_F(LauncherTest, OpenAppLocationOpensTheProgramsFolder) {
  OkCall("OpenAppLocation");
  EXPECT_EQ(Opened(), std::vector<std::string>{paths::Utf8Of(OwnProgramFile().parent_path())});
}

// ---- configuration ----

class FakeHotkey final : public HotkeyRegistrar {
 public:
  // The call is recorded before the refusal is decided, so an attempt that fails still shows in
  // Calls(). The callback is dropped, because these tests never press the key.
  Status Register(const std::string& combination, std::function<void()>) override {
    std::lock_guard lock(mu);
    calls.push_back("register " + combination);
    if (refuse) return Fail("клавиша занята");
    return Ok();
  }
  void Unregister() override {
    std::lock_guard lock(mu);
    calls.push_back("unregister");
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mu);
    return calls;
  }
  void Clear() {
    std::lock_guard lock(mu);
    calls.clear();
  }

  // Guards calls, which the app writes and the test reads.
  std::mutex mu;
  std::vector<std::string> calls;
  bool refuse = false;
};

// Records only SetEnabled; the other switches do nothing here.
class FakeEdgeSwitches final : public EdgeSwitches {
 public:
  void SetEnabled(bool on) override {
    enabled = on;
    ++enables;
  }
  void SetPinned(bool) override {}
  void SetDragging(bool) override {}
  void PanelShown() override {}
  // Starts as true, so a reload that turns the edge off is visible as a change.
  std::atomic<bool> enabled{true};
  // Counts calls of SetEnabled with either value, so zero proves that the edge was not touched at
  // all, which enabled alone could not show.
  std::atomic<int> enables{0};
};

// Adds recording fakes for the hotkey and the screen edge to the launcher fixture, so that the
// configuration tests can see what a reload applies and in which order.
class ConfigTest : public LauncherTest {
 protected:
  // The base comes first because it provides the app and the config used here.
  void SetUp() override {
    LauncherTest::SetUp();
    // As after start-up: the hotkey of the settings is registered.
    app->hotkey().setRegistrar(&hotkey);
    app->hotkey().applyHotkey(config.Settings.Hotkey);
    // Forgets the calls made while setting up, so each test sees only those it causes itself.
    hotkey.Clear();
    app->panel().setEdgeSwitches(&edge);
  }
  // The app holds plain pointers to the two fakes, so they are detached while it still exists,
  // before the base is torn down.
  void TearDown() override {
    app->panel().setEdgeSwitches(nullptr);
    app->hotkey().setRegistrar(nullptr);
    LauncherTest::TearDown();
  }

  FakeHotkey hotkey;
  FakeEdgeSwitches edge;
};

// Compares the whole record with the fixture's config, so a field lost or changed on the way to
// the page fails here.
TEST_F(ConfigTest, GetConfigIsTheRecordInUse) {
  const Json cfg = OkCall("GetConfig");
  EXPECT_EQ(cfg, Json(config));
  EXPECT_EQ(cfg["settings"]["tabOrder"], Json(config::TabKeys()));
}

TEST_F(ConfigTest, ReloadConfigTakesTheEditedFileAndAppliesEdgeAndHotkey) {
  config::Config edited = config;
  edited.Settings.Hotkey = "Ctrl+Shift+K";
  // The test never sets edgeShow itself. With this value the reloaded record must report edgeShow
  // as false, and the same false must reach the edge switches.
  edited.Settings.TabOpen = "click";
  // Changes only the file. The app goes on with its old record until ReloadConfig is called.
  ASSERT_TRUE(config::Save(paths->ConfigFile(), edited));

  const Json got = OkCall("ReloadConfig");
  EXPECT_EQ(got["settings"]["hotkey"], "Ctrl+Shift+K");
  EXPECT_EQ(got["settings"]["edgeShow"], false);
  EXPECT_EQ(OkCall("GetConfig"), got);
  EXPECT_FALSE(edge.enabled);
  // The old combination must be released before the new one is taken.
  EXPECT_EQ(hotkey.Calls(), (std::vector<std::string>{"unregister", "register Ctrl+Shift+K"}));
  // The new record travels as the answer to the call, so no event is sent.
  EXPECT_TRUE(sink.Take().empty());

  // The hotkey is registered anew also when it did not change.
  OkCall("ReloadConfig");
  // The list was not cleared in between: two calls from the first reload and two from the second
  // make four.
  EXPECT_EQ(hotkey.Calls().size(), 4u);
}

// Two kinds of bad file are tried: JSON cut off in the middle, and valid JSON with a number where
// the hotkey text belongs. Both must fail before anything is applied, so the record, the hotkey
// and the edge stay as they were.
TEST_F(ConfigTest, AFileEditedIntoNonsenseKeepsTheRecordAndTheHotkey) {
  const Json before = OkCall("GetConfig");
  WriteFile(paths->ConfigFile(), "{\"settings\": {\"hotkey\": 5,");
  const std::string error = ErrCall("ReloadConfig");
  EXPECT_TRUE(error.starts_with("config.json: ")) << error;
  WriteFile(paths->ConfigFile(), "{\"settings\": {\"hotkey\": 5}}");
  EXPECT_TRUE(ErrCall("ReloadConfig").starts_with("config.json: "));
  EXPECT_EQ(OkCall("GetConfig"), before);
  EXPECT_TRUE(hotkey.Calls().empty());
  EXPECT_EQ(edge.enables, 0);
}

TEST_F(ConfigTest, ABlankOrRefusedHotkeyLeavesNone) {
  config::Config edited = config;
  // Spaces only count as no hotkey: the old one is released and Register is not called at all.
  edited.Settings.Hotkey = "   ";
  ASSERT_TRUE(config::Save(paths->ConfigFile(), edited));
  OkCall("ReloadConfig");
  EXPECT_EQ(hotkey.Calls(), std::vector<std::string>{"unregister"});

  // A refusal is logged, not reported: the reload itself succeeded.
  hotkey.refuse = true;
  edited.Settings.Hotkey = "Ctrl+Alt+P";
  ASSERT_TRUE(config::Save(paths->ConfigFile(), edited));
  OkCall("ReloadConfig");
  // The attempt was made and refused, while OkCall above still got a success.
  EXPECT_EQ(hotkey.Calls().back(), "register Ctrl+Alt+P");
}

TEST_F(ConfigTest, ShutdownTakesTheHotkeyDown) {
  app->Shutdown();
  EXPECT_EQ(hotkey.Calls(), std::vector<std::string>{"unregister"});
}

TEST_F(LauncherTest, OpenConfigFileOpensIt) {
  OkCall("OpenConfigFile");
  EXPECT_EQ(Opened(), std::vector<std::string>{paths->ConfigFile()});
}

// ---- clipboard and monitors ----

TEST_F(LauncherTest, ClipboardTextGoesBothWays) {
  // 4 << 20 is 4194304 bytes, which checks that a long text is not cut. Only the sizes are
  // compared, so a failure does not print megabytes.
  const std::string big(4 << 20, 'x');
  OkCall("CopyToClipboard", Json::array({"ИНН 7707083893 😀"}));
  EXPECT_EQ(OkCall("ReadClipboard"), "ИНН 7707083893 😀");
  OkCall("CopyToClipboard", Json::array({big}));
  EXPECT_EQ(OkCall("ReadClipboard").get<std::string>().size(), big.size());
  // Copying an empty text is valid and replaces the long one, rather than being ignored.
  OkCall("CopyToClipboard", Json::array({""}));
  EXPECT_EQ(OkCall("ReadClipboard"), "");
}

TEST_F(LauncherTest, APasswordIsCopiedAsASecretForTheKeepingTimeAndPlainTextIsNot) {
  OkCall("CopySecretToClipboard", Json::array({"p@ss 😀"}));
  EXPECT_EQ(OkCall("ReadClipboard"), "p@ss 😀");
  // The secret copy carries the keeping time from the app's timing settings along with the text,
  // and the text itself stays readable by the usual call.
  EXPECT_EQ(fake.clipboard.secretFor, timing.secretClipboard);
  OkCall("CopyToClipboard", Json::array({"ИНН"}));
  // An ordinary copy afterwards must leave no keeping time behind, or plain text would be treated
  // as a secret.
  EXPECT_EQ(fake.clipboard.secretFor, std::nullopt);
}

TEST(AppTimingTest, APasswordsKeepingTimeComesFromTheEnvironmentOnlyAsWholeMilliseconds) {
  using std::chrono::milliseconds;
  // The text must be a whole number from start to end and not negative: "12x" is not read as 12
  // but falls back to 30000, as does "-5". Zero is a valid value and is kept as 0, not taken for a
  // missing one.
  const std::pair<const char*, milliseconds> cases[] = {
      {"", milliseconds(30000)},  {"1500", milliseconds(1500)}, {"0", milliseconds(0)},
      {"-5", milliseconds(30000)}, {"12x", milliseconds(30000)}, {"abc", milliseconds(30000)},
  };
  for (const auto& [text, want] : cases) {
    paths::Environment env;
    env.secretClipboardMs = text;
    EXPECT_EQ(AppTimingFor(env).secretClipboard, want) << '"' << text << '"';
  }
}

// A failed copy is reported with the clipboard's own message, but a failed read succeeds with an
// empty text. The page therefore cannot tell a busy clipboard from an empty one.
TEST_F(LauncherTest, ClipboardFailuresRejectCopiesAndReadAsEmpty) {
  fake.clipboard.error = "буфер обмена занят другим приложением";
  EXPECT_EQ(ErrCall("CopyToClipboard", Json::array({"x"})), "буфер обмена занят другим приложением");
  EXPECT_EQ(ErrCall("CopySecretToClipboard", Json::array({"x"})), "буфер обмена занят другим приложением");
  EXPECT_EQ(OkCall("ReadClipboard"), "");
}

TEST_F(LauncherTest, GetMonitorsListsIdLabelAndPrimary) {
  // The last rectangle is given by its edges, not by its size: the second monitor starts at 2560
  // and is 1920 wide, so its right edge is 4480.
  fake.monitors.Set({{"DP-1", "Монитор 1 — 2560×1440", false, {}, {0, 0, 2560, 1440}},
                     {"HDMI-1", "Монитор 2 — 1920×1080 (основной)", true, {}, {2560, 0, 4480, 1080}}});
  const Json monitors = OkCall("GetMonitors");
  ASSERT_EQ(monitors.size(), 2u);
  // Comparing the whole object also proves that nothing beyond these three fields, such as the
  // rectangles, is passed to the page.
  EXPECT_EQ(monitors[0], (Json{{"id", "DP-1"}, {"label", "Монитор 1 — 2560×1440"}, {"primary", false}}));
  EXPECT_EQ(monitors[1]["primary"], true);
}

}  // namespace
}  // namespace velmora::testing
