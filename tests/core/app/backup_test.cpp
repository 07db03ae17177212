// Backups of the data folder: taken while the program writes, refused whole when the archive
// is broken or foreign, kept for fourteen days, and restored with the current data kept.

#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "core/backup/archive.h"
#include "core/base/text.h"
#include "tests/core/app/app_fixture.h"
#include "tests/core/screening/fixtures.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// The members of a tar.gz written by hand, for archives the program would never write.
struct RawMember {
  std::string name;
  std::string body;
  bool symlink = false;
};

void WriteTarGz(const std::string& path, const std::vector<RawMember>& members) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_set_options(a, "hdrcharset=BINARY");
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const RawMember& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, m.name.c_str());
    if (m.symlink) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, m.body.c_str());
      archive_entry_set_size(e, 0);
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_size(e, static_cast<la_int64_t>(m.body.size()));
    }
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    if (!m.symlink) archive_write_data(a, m.body.data(), m.body.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Every member of an archive, the manifest included, by name.
std::map<std::string, std::string> ReadTarGz(const std::string& path) {
  std::map<std::string, std::string> out;
  archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_tar(a);
  // The narrow form takes the system's code page on Windows, where a Cyrillic name would not open.
#ifdef _WIN32
  const int opened = archive_read_open_filename_w(a, paths::PathFromUtf8(path).c_str(), 1 << 16);
#else
  const int opened = archive_read_open_filename(a, path.c_str(), 1 << 16);
#endif
  if (opened != ARCHIVE_OK) ADD_FAILURE() << "cannot open " << path << ": " << archive_error_string(a);
  if (opened == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      std::string body;
      char buf[8192];
      for (la_ssize_t n; (n = archive_read_data(a, buf, sizeof buf)) > 0;)
        body.append(buf, static_cast<std::size_t>(n));
      out[archive_entry_pathname(e)] = body;
    }
  }
  archive_read_free(a);
  return out;
}

// The manifest that names the members as they are.
std::string ManifestFor(const std::map<std::string, std::string>& members) {
  Json files = Json::array();
  for (const auto& [name, body] : members)
    if (name != "manifest.json")
      files.push_back({{"path", name}, {"size", body.size()}, {"sha256", backup::SHA256Hex(body)}});
  return Json{{"format", "velmora-backup"},
              {"formatVersion", 1},
              {"programVersion", "test"},
              {"created", "2026-03-10 14:05:00"},
              {"files", files}}
      .dump();
}

std::vector<RawMember> AsMembers(const std::map<std::string, std::string>& members) {
  std::vector<RawMember> out;
  if (members.contains("manifest.json")) out.push_back({"manifest.json", members.at("manifest.json")});
  for (const auto& [name, body] : members)
    if (name != "manifest.json") out.push_back({name, body});
  return out;
}

// A database file's bytes with its schema version set to `version`.
std::string WithUserVersion(const std::string& dbBytes, int version, const std::string& scratch) {
  WriteFile(scratch, dbBytes);
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(version)).c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string out = ReadFile(scratch);
  fs::remove(scratch);
  return out;
}

// Every file below the folder with its content; SQLite's shared-memory index is left out (it
// changes with reads).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string rel = paths::Utf8Of(fs::relative(entry.path(), dir));
    if (rel.ends_with("-shm")) continue;
    out[rel] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return out;
}

std::string IntegrityCheck(Db& db) {
  auto text = db.With([](Conn& c) -> Result<std::string> {
    auto stmt = c.Query("PRAGMA integrity_check");
    if (!stmt) return Fail(stmt.error());
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    return stmt->Text(0);
  });
  return text ? *text : text.error().message;
}

class BackupTest : public AppTest {
 protected:
  std::string dataDir() { return paths->DataDir(); }

  std::string NewBackup() {
    const Json info = OkCall("BackupNow");
    return info.value("path", "");
  }

  std::int64_t AddNote(const std::string& title) {
    const Json id = OkCall("AddNote", Json::array({title}));
    return id.is_number_integer() ? id.get<std::int64_t>() : 0;
  }

  std::vector<std::string> NoteTitles() {
    std::vector<std::string> titles;
    for (const Json& n : OkCall("ListNotes")) titles.push_back(n.value("title", ""));
    std::ranges::sort(titles);
    return titles;
  }
};

TEST_F(BackupTest, ABackupTakenDuringAWriteBurstRestoresEveryWriteAcknowledgedBeforeIt) {
  std::atomic<bool> stop{false};
  std::atomic<int> acknowledged{0};  // notes and tracks 0..acknowledged-1 are written
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i) {
      const std::string name = "запись " + std::to_string(i);
      if (!app->Call("AddNote", Json::array({name}))) break;
      if (!app->Call("SaveTrack", Json::array({TrackJson(name)}))) break;
      acknowledged.store(i + 1);
    }
  });
  while (acknowledged.load() < 20) std::this_thread::yield();
  const int before = acknowledged.load();
  const std::string path = NewBackup();
  // Writes 0..done-1 were acknowledged when the backup had returned; write `done` may have
  // been under way during it; every later one began after it.
  const int done = acknowledged.load();
  while (acknowledged.load() < done + 5) std::this_thread::yield();
  stop.store(true);
  writer.join();
  ASSERT_FALSE(path.empty());

  OkCall("RestoreBackup", Json::array({path}));
  EXPECT_EQ(IntegrityCheck(store->panel()), "ok");
  EXPECT_EQ(IntegrityCheck(store->requisites()), "ok");
  std::set<std::string> notes, tracks;
  for (const Json& n : OkCall("ListNotes")) notes.insert(n.value("title", ""));
  auto listed = store->ListTracks(1);
  ASSERT_TRUE(listed);
  for (const Track& t : *listed) tracks.insert(t.Name);
  for (int i = 0; i < before; ++i) {
    const std::string name = "запись " + std::to_string(i);
    EXPECT_TRUE(notes.contains(name)) << name;
    EXPECT_TRUE(tracks.contains(name)) << name;
  }
  // The writes begun after the backup are not in it.
  for (int i = done + 1; i < done + 5; ++i) EXPECT_FALSE(notes.contains("запись " + std::to_string(i))) << i;
}

TEST_F(BackupTest, BrokenOrForeignArchivesAreRefusedAndChangeNothing) {
  AddNote("до копии");
  const std::string good = NewBackup();
  ASSERT_FALSE(good.empty());
  const auto members = ReadTarGz(good);
  ASSERT_TRUE(members.contains("manifest.json"));
  ASSERT_TRUE(members.contains("panel.db"));
  AddNote("после копии");

  struct Case {
    std::string name;
    std::function<void(const std::string& path)> write;
    std::string says;  // a part of the refusal
  };
  const std::string goodBytes = ReadFile(good);
  // The good copy with one more member, named in its manifest.
  auto withMember = [&](std::string name) {
    return [&, name](const std::string& p) {
      auto m = members;
      m[name] = "вне папки";
      m["manifest.json"] = ManifestFor(m);
      WriteTarGz(p, AsMembers(m));
    };
  };
  std::vector<Case> cases{
      {"truncated", [&](const std::string& p) { WriteFile(p, goodBytes.substr(0, goodBytes.size() / 2)); },
       "повреждён"},
      {"wrong checksum",
       [&](const std::string& p) {
         auto m = members;
         m["panel.db"][200] ^= 1;  // the manifest still names the old content
         WriteTarGz(p, AsMembers(m));
       },
       "контрольная сумма"},
      {"no manifest",
       [&](const std::string& p) {
         auto m = members;
         m.erase("manifest.json");
         WriteTarGz(p, AsMembers(m));
       },
       "manifest.json"},
      {"future schema",
       [&](const std::string& p) {
         auto m = members;
         m["panel.db"] = WithUserVersion(m["panel.db"], 99, dir.file("scratch.db"));
         m["manifest.json"] = ManifestFor(m);
         WriteTarGz(p, AsMembers(m));
       },
       "более новой версией"},
      {"dot-dot path", withMember("../escaped.txt"), "недопустимый путь"},
      {"dot-dot inside templates", withMember("templates/../../escaped.txt"), "недопустимый путь"},
      {"absolute path", withMember(dir.file("escaped.txt")), "недопустимый путь"},
      {"symbolic link",
       [&](const std::string& p) {
         auto v = AsMembers(members);
         v.push_back({"templates/link", dir.file("escaped.txt"), true});
         WriteTarGz(p, v);
       },
       "не является обычным файлом"},
      {"not an archive", [&](const std::string& p) { WriteFile(p, "просто текст"); }, "архив"},
      {"foreign manifest",
       [&](const std::string& p) {
         auto m = members;
         m["manifest.json"] = R"({"files": []})";
         WriteTarGz(p, AsMembers(m));
       },
       "не резервная копия Velmora"},
      {"damaged database",
       [&](const std::string& p) {
         auto m = members;
         std::string& db = m["panel.db"];
         for (std::size_t i = 4096; i < db.size() && i < 4096 * 3; ++i) db[i] = static_cast<char>(0xA5);
         m["manifest.json"] = ManifestFor(m);
         WriteTarGz(p, AsMembers(m));
       },
       "panel.db"},
  };

  const auto before = Snapshot(dataDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("bad-" + std::to_string(&c - cases.data()) + ".tar.gz");
    c.write(path);
    const std::string error = ErrCall("RestoreBackup", Json::array({path}));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(Snapshot(dataDir()), before);
    EXPECT_FALSE(fs::exists(dir.file("escaped.txt")));
    EXPECT_FALSE(fs::exists(paths::PathFromUtf8(dataDir()).parent_path() / "escaped.txt"));
  }
  EXPECT_EQ(NoteTitles(), (std::vector<std::string>{"до копии", "после копии"}));
}

TEST_F(BackupTest, TheFifteenthDailyBackupRemovesTheOldest) {
  auto dailyDays = [&] {
    std::vector<std::string> days;
    for (const Json& b : OkCall("ListBackups"))
      if (b.value("kind", "") == "auto") days.push_back(b.value("created", "").substr(0, 10));
    std::ranges::sort(days);
    return days;
  };
  for (int day = 1; day <= 15; ++day) {
    clock.Set(At(2026, 4, static_cast<unsigned>(day), 9, 30));
    app->scheduler().RunPass();
    app->scheduler().RunPass();  // a later pass of the same day makes none
  }
  const auto days = dailyDays();
  ASSERT_EQ(days.size(), 14u);
  EXPECT_EQ(days.front(), "2026-04-02");
  EXPECT_EQ(days.back(), "2026-04-15");

  // A backup made by hand is never removed by the daily round.
  const std::string manual = NewBackup();
  clock.Set(At(2026, 4, 16, 9, 30));
  app->scheduler().RunPass();
  EXPECT_TRUE(fs::exists(manual));
  EXPECT_EQ(dailyDays().front(), "2026-04-03");

  // A new run of the same day finds that day's backup and makes no second one.
  MakeApp();
  app->scheduler().RunPass();
  EXPECT_EQ(dailyDays().size(), 14u);

  // Switched off: no daily backup.
  config::Settings settings = app->context().settings();
  settings.AutoBackup = false;
  OkCall("SaveSettings", Json::array({Json(settings)}));
  clock.Set(At(2026, 4, 17, 9, 30));
  app->scheduler().RunPass();
  EXPECT_EQ(dailyDays().back(), "2026-04-16");
}

TEST_F(BackupTest, RestoreBringsTheDataBackAndKeepsTheCurrentDataFirst) {
  AddNote("старая заметка");
  WriteFile(paths::PathFromUtf8(paths->TemplatesDir()) / u8"Договор.txt", "текст договора");
  config::Settings settings = app->context().settings();
  settings.Theme = "gold";
  OkCall("SaveSettings", Json::array({Json(settings)}));
  OkCall("SetDayMark", Json::array({"2026-03-11", "holiday"}));
  OkCall("ImportScreeningData", Json::array({Base64Encode(UnXml())}));
  const std::string path = NewBackup();
  ASSERT_FALSE(path.empty());

  clock.Set(At(2026, 3, 10, 15, 0));
  AddNote("новая заметка");
  fs::remove(paths::PathFromUtf8(paths->TemplatesDir()) / u8"Договор.txt");
  WriteFile(paths::PathFromUtf8(paths->TemplatesDir()) / u8"Счёт.txt", "новый шаблон");
  settings.Theme = "light";
  OkCall("SaveSettings", Json::array({Json(settings)}));
  OkCall("ClearDayMarks", Json::array({2026}));
  OkCall("SetDayMark", Json::array({"2026-03-14", "work"}));
  OkCall("ImportScreeningData", Json::array({Base64Encode(PerechenXml())}));
  sink.Take();

  OkCall("RestoreBackup", Json::array({path}));
  // The hand marks come back with the calendar they were made on.
  EXPECT_EQ(app->context().calendar.DayMarksOf(2026), (calendar::DayMarks{{"03.11", "holiday"}}));
  EXPECT_FALSE(app->context().calendar.IsWorkday(std::chrono::year{2026} / 3 / 11).Work);
  EXPECT_EQ(NoteTitles(), (std::vector<std::string>{"старая заметка"}));
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(paths->TemplatesDir()) / u8"Договор.txt"), "текст договора");
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(paths->TemplatesDir()) / u8"Счёт.txt"));
  EXPECT_EQ(app->context().settings().Theme, "gold");
  EXPECT_EQ(config::Load(paths->ConfigFile(), "").config.Settings.Theme, "gold");
  // The lists checked are the restored ones, without a restart.
  const Json check = OkCall("ScreeningCheck", Json::array({"7707083893", "", ""}));
  EXPECT_TRUE(check.at("hits").empty()) << check.dump();
  EXPECT_EQ(check.at("editions"), "ООН от 15.12.2026");
  // Nothing of the restore's own work is left in the data folder.
  for (const auto& entry : fs::directory_iterator(dataDir()))
    EXPECT_FALSE(paths::Utf8Of(entry.path().filename()).starts_with(".")) << entry.path();
  // The page is told to redraw what it shows.
  const auto names = sink.TakeNames();
  for (const char* event : {"profile:changed", "deadlines:changed", "templates:changed", "calendar:changed", "screening:changed"})
    EXPECT_NE(std::ranges::find(names, event), names.end()) << event;

  // The data as it was before the restore is the newest backup, and restores in turn.
  const Json list = OkCall("ListBackups");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value("kind", ""), "before-restore");
  EXPECT_EQ(list[1].value("path", ""), path);
  OkCall("RestoreBackup", Json::array({list[0].value("path", "")}));
  EXPECT_EQ(NoteTitles(), (std::vector<std::string>{"новая заметка", "старая заметка"}));
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(paths->TemplatesDir()) / u8"Счёт.txt"), "новый шаблон");
  EXPECT_EQ(app->context().settings().Theme, "light");
  EXPECT_EQ(app->context().calendar.DayMarksOf(2026), (calendar::DayMarks{{"03.14", "work"}}));
}

TEST_F(BackupTest, ARestoreStoppedWhileMovingFilesInIsFinishedAtTheNextStart) {
  AddNote("из копии");
  config::Settings settings = app->context().settings();
  settings.Theme = "gold";
  OkCall("SaveSettings", Json::array({Json(settings)}));
  const std::string path = NewBackup();
  ASSERT_FALSE(path.empty());
  AddNote("после копии");
  settings.Theme = "light";
  OkCall("SaveSettings", Json::array({Json(settings)}));

  // A folder where config.json should be stops the swap after the databases and templates
  // have moved, as a stop of the program would.
  fs::remove(paths->ConfigFile());
  fs::create_directories(paths::PathFromUtf8(paths->ConfigFile()) / "x");
  EXPECT_NE(ErrCall("RestoreBackup", Json::array({path})).find("восстановление прервано"), std::string::npos);
  EXPECT_EQ(NoteTitles(), (std::vector<std::string>{"из копии"}));
  ASSERT_TRUE(fs::exists(paths::PathFromUtf8(dataDir()) / ".restore-ready"));

  // The next start moves the rest in.
  fs::remove_all(paths->ConfigFile());
  MakeApp();
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(dataDir()) / ".restore-ready"));
  EXPECT_EQ(NoteTitles(), (std::vector<std::string>{"из копии"}));
  EXPECT_EQ(config::Load(paths->ConfigFile(), "").config.Settings.Theme, "gold");
  EXPECT_EQ(app->context().settings().Theme, "gold");
}

TEST_F(BackupTest, ExportAndImportGoThroughTheFileDialogs) {
  AddNote("заметка");
  const std::string saved = dir.file("копия.tar.gz");
  {
    std::lock_guard lock(fake.dialogs.mu);
    fake.dialogs.saveTarget = {saved, "/download/abc"};
  }
  EXPECT_EQ(OkCall("ExportBackup"), "/download/abc");
  ASSERT_EQ(fake.dialogs.saves.size(), 1u);
  EXPECT_TRUE(fake.dialogs.saves[0].suggestedName.ends_with(".tar.gz"));
  EXPECT_TRUE(ReadTarGz(saved).contains("panel.db"));

  {
    std::lock_guard lock(fake.dialogs.mu);
    fake.dialogs.pickPath = saved;
  }
  const Json picked = OkCall("ImportBackup");
  EXPECT_EQ(picked.value("path", ""), saved);
  EXPECT_EQ(picked.value("created", ""), "2026-03-10 14:05:00");

  // Cancelled dialogs change nothing and say so with an empty answer.
  {
    std::lock_guard lock(fake.dialogs.mu);
    fake.dialogs.pickPath = "";
    fake.dialogs.saveTarget = {};
  }
  EXPECT_EQ(OkCall("ImportBackup").value("path", "x"), "");
  EXPECT_EQ(OkCall("ExportBackup"), "");

  // Without an open dialog (browser mode) the import is refused with the reason.
  fake.dialogs.canPick = false;
  EXPECT_NE(ErrCall("ImportBackup").find("недоступно в браузере"), std::string::npos);
}

}  // namespace
}  // namespace velmora::testing
