// The template folder and its rows kept in step: free names, copying in and out, renaming
// with the file's type kept, deleting, and what is left behind when a step fails.

#include "core/templates/manager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/core/store/store_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Lets a case table pick its expected outcome by platform in an ordinary expression, so that both
// branches still compile everywhere.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Fixture with two folders under one temporary directory: the manager owns what lies in
// `templates`, while `incoming` stands for the user's own files. Both paths are built from the
// inherited `dir`, which exists before these members are initialised.
class ManagerTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    manager.emplace(paths::Utf8Of(templates), *store);
    fs::create_directories(templates);
    fs::create_directories(incoming);
  }

  // Writes a file for the manager to take in and returns its path in UTF-8. A second call with the
  // same name replaces the source, which does no harm to a copy already made from it.
  std::string Source(const std::string& name, const std::string& content = "содержимое") {
    WriteFile(incoming / paths::PathFromUtf8(name), content);
    return paths::Utf8Of(incoming / paths::PathFromUtf8(name));
  }

  std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(paths::Utf8Of(e.path().filename()));
    // Directory order is unspecified, so the names are sorted to make whole-list comparisons
    // stable. The order is by bytes: "Договор (2).docx" comes before "Договор.docx" because a
    // space (0x20) is below a dot (0x2E).
    std::ranges::sort(names);
    return names;
  }

  Template Add(const std::string& name, const std::string& content = "содержимое") {
    auto tpl = manager->AddFromPath(1, Source(name, content));
    // EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void. On
    // failure the caller gets an empty Template and the test goes on, already marked as failed.
    EXPECT_TRUE(tpl) << tpl.error().message;
    return tpl.value_or(Template{});
  }

  fs::path templates = dir.path() / "templates";
  fs::path incoming = dir.path() / "incoming";
  // Optional because the manager can only be built in SetUp, once there is a store to hand it.
  std::optional<templates::Manager> manager;
};

TEST(UniqueNameTest, NumbersBeforeTheExtension) {
  TempDir dir;
  EXPECT_EQ(*templates::UniqueName(paths::Utf8Of(dir.path()), "Договор.docx"), "Договор.docx");
  // The u8 prefix makes the path decode as UTF-8; a plain narrow literal would be read in the
  // current code page on Windows.
  WriteFile(dir.path() / u8"Договор.docx", "");
  WriteFile(dir.path() / u8"Договор (2).docx", "");
  // Counting starts at 2 and goes on past taken numbers: the bare name and (2) exist, so (3) is
  // the first free one.
  EXPECT_EQ(*templates::UniqueName(paths::Utf8Of(dir.path()), "Договор.docx"), "Договор (3).docx");
  WriteFile(dir.path() / "README", "");
  EXPECT_EQ(*templates::UniqueName(paths::Utf8Of(dir.path()), "README"), "README (2)");
  WriteFile(dir.path() / ".hidden", "");
  // The only dot is the first character, so the whole name counts as extension, the stem is empty
  // and the number lands in front. std::filesystem would split this name the other way, with
  // ".hidden" as the stem.
  EXPECT_EQ(*templates::UniqueName(paths::Utf8Of(dir.path()), ".hidden"), " (2).hidden");
  WriteFile(dir.path() / "a.tar.gz", "");
  // Only the last dot separates the extension, so ".tar" stays with the stem.
  EXPECT_EQ(*templates::UniqueName(paths::Utf8Of(dir.path()), "a.tar.gz"), "a.tar (2).gz");
#ifndef _WIN32  // symbolic links need a privilege on Windows
  // A dangling link takes its name as much as a file does.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "link.txt");
  // fs::exists follows links and reports a dangling one as absent; a search relying on it would
  // give out a name that is in use.
  EXPECT_EQ(*templates::UniqueName(paths::Utf8Of(dir.path()), "link.txt"), "link (2).txt");
#endif
}

// The system takes names of up to 255 bytes of UTF-8 on Linux and 255 UTF-16 units on
// Windows. A longer name is refused in words on both, never called free (Windows may look it
// up as "not found") and never numbered on without end.
TEST(UniqueNameTest, ANameLongerThanTheSystemTakesIsRefused) {
  TempDir dir;
  const std::string folder = paths::Utf8Of(dir.path());
  std::string cyrillic;
  for (int i = 0; i < 200; ++i) cyrillic += "ж";  // 200 characters, 400 bytes
  struct Case {
    std::string name;
    bool fits;
  };
  // The limit covers the whole name with its extension: 250 + 5 = 255 fits, 251 + 5 = 256 does
  // not. The Cyrillic name is 400 + 5 = 405 bytes on Linux but only 200 + 5 = 205 UTF-16 units on
  // Windows, so its outcome depends on the platform.
  const Case cases[] = {
      {std::string(300, 'x') + ".docx", false},
      {std::string(250, 'x') + ".docx", true},  // exactly 255
      {std::string(251, 'x') + ".docx", false},
      {cyrillic + ".docx", kWindows},
  };
  for (const Case& c : cases) {
    auto name = templates::UniqueName(folder, c.name);
    if (c.fits) {
      // value_or turns an unexpected refusal into a readable mismatch, where dereferencing an
      // empty result would be undefined.
      EXPECT_EQ(name.value_or(""), c.name) << c.name.size();
    } else {
      ASSERT_FALSE(name) << c.name.size();
      EXPECT_TRUE(name.error().message.starts_with("слишком длинное имя файла: ")) << name.error().message;
    }
  }
  // A free name of the greatest length is found; once it is taken, its numbered form is too
  // long and the search stops there.
  const std::string longest = std::string(250, 'x') + ".docx";
  WriteFile(dir.path() / longest, "");
  // Adding " (2)" brings the name to 259, over the limit, so the search has to end with the same
  // error as a name that was too long from the start.
  auto next = templates::UniqueName(folder, longest);
  ASSERT_FALSE(next);
  EXPECT_TRUE(next.error().message.starts_with("слишком длинное имя файла: ")) << next.error().message;
}

TEST_F(ManagerTest, RenameToANameTooLongChangesNothing) {
  const Template t = Add("Договор.docx");
  // The refusal must come before either half of the rename: the row and the folder are both
  // compared with their old state below.
  auto renamed = manager->Rename(t.ID, std::string(300, 'x'));
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(renamed.error().message.starts_with("слишком длинное имя файла: ")) << renamed.error().message;
  EXPECT_EQ(store->GetTemplate(t.ID)->File, "Договор.docx");
  EXPECT_EQ(FilesIn(templates), std::vector<std::string>{"Договор.docx"});
}

TEST_F(ManagerTest, AddingTheSameNameThreeTimesKeepsAllThree) {
  const Template a = Add("Договор.docx", "первый");
  const Template b = Add("Договор.docx", "второй");
  const Template c = Add("Договор.docx", "третий");
  EXPECT_EQ(a.File, "Договор.docx");
  EXPECT_EQ(b.File, "Договор (2).docx");
  EXPECT_EQ(c.File, "Договор (3).docx");
  EXPECT_EQ(c.Name, c.File);
  EXPECT_EQ(c.AddedAt, "2026-03-10");
  // The source file was rewritten before each add, so this also shows that the second copy holds
  // the bytes of its own moment.
  EXPECT_EQ(ReadFile(templates / u8"Договор (2).docx"), "второй");
  EXPECT_NE(a.ID, b.ID);
}

TEST_F(ManagerTest, AddRefusesWhatItCannotCopy) {
  fs::create_directory(incoming / u8"Папка");
  auto folder = manager->AddFromPath(1, paths::Utf8Of(incoming / u8"Папка"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, "папки не поддерживаются: Папка");

  auto missing = manager->AddFromPath(1, paths::Utf8Of(incoming / u8"нет.docx"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("файл недоступен: ")) << missing.error().message;

  // On Linux this exists and can be opened, but it is a device whose data has no end: a copy that
  // checked only for existence would not finish. On Windows the path is simply not there, and the
  // message starts the same way.
  auto device = manager->AddFromPath(1, "/dev/zero");
  ASSERT_FALSE(device);
  EXPECT_TRUE(device.error().message.starts_with("файл недоступен: ")) << device.error().message;
  EXPECT_TRUE(FilesIn(templates).empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM templates"), 0);
}

TEST_F(ManagerTest, AStoreFailureLeavesNoFileBehind) {
  // The trigger makes the insert fail inside SQLite, and its text must reach the caller unchanged.
  // A file copied in before the row was refused has to be gone again, or the folder would hold a
  // template no row knows of.
  Exec("CREATE TRIGGER no_templates BEFORE INSERT ON templates BEGIN SELECT RAISE(ABORT, 'запись запрещена'); END");
  auto tpl = manager->AddFromPath(1, Source("Анкета.xlsx"));
  ASSERT_FALSE(tpl);
  EXPECT_EQ(tpl.error().message, "запись запрещена");
  EXPECT_TRUE(FilesIn(templates).empty());
}

TEST_F(ManagerTest, RenameKeepsTheFilesType) {
  const Template t = Add("Договор.docx");
  struct Case {
    std::string typed;
    std::string want;
  };
  // The cases run in turn on one template, each starting from the name the last one left. A
  // foreign extension is kept as part of the stem, outer spaces are trimmed, and ".DOCX" matches
  // the type regardless of case and stays as typed. That last step goes from "Акт.docx" to
  // "Акт.DOCX", which is the same file where names ignore case, so it must not be numbered as
  // taken.
  const Case cases[] = {
      {"Договор.docx", "Договор.docx"},  // unchanged: nothing is touched
      {"Акт.pdf", "Акт.pdf.docx"},
      {" Акт ", "Акт.docx"},
      {"Акт.DOCX", "Акт.DOCX"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(manager->Rename(t.ID, c.typed)) << c.typed;
    const Template now = *store->GetTemplate(t.ID);
    EXPECT_EQ(now.File, c.want) << c.typed;
    EXPECT_EQ(now.Name, c.want);
    EXPECT_EQ(FilesIn(templates), std::vector<std::string>{c.want}) << c.typed;
  }
}

TEST_F(ManagerTest, RenameToATakenNameIsNumbered) {
  const Template a = Add("Акт.docx");
  Add("Договор.docx");
  // The extension is added before the name is checked: "Договор" becomes "Договор.docx", which is
  // taken, and only then gets its number.
  ASSERT_TRUE(manager->Rename(a.ID, "Договор"));
  EXPECT_EQ(store->GetTemplate(a.ID)->File, "Договор (2).docx");
  EXPECT_EQ(FilesIn(templates), (std::vector<std::string>{"Договор (2).docx", "Договор.docx"}));
}

// A name taken after it was found free (by another program saving into the folder) must
// never be replaced by a rename: the rename itself refuses it, and the file keeps its bytes.
TEST(RenameNoReplaceTest, ATakenNameIsRefusedAndBothFilesKeepTheirBytes) {
  TempDir dir;
  const fs::path from = dir.path() / u8"Акт.docx";
  const fs::path taken = dir.path() / u8"Договор.docx";
  WriteFile(from, "акт");
  WriteFile(taken, "чужой договор");
  // The result is an errno value, 0 for success. POSIX rename() would silently replace the target
  // here.
  EXPECT_EQ(templates::renameNoReplace(paths::Utf8Of(from), paths::Utf8Of(taken)), EEXIST);
  EXPECT_EQ(ReadFile(taken), "чужой договор");
  EXPECT_EQ(ReadFile(from), "акт");
#ifndef _WIN32  // symbolic links need a privilege on Windows
  // A dangling link takes the name too.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "link.docx");
  EXPECT_EQ(templates::renameNoReplace(paths::Utf8Of(from), paths::Utf8Of(dir.path() / "link.docx")), EEXIST);
#endif
  EXPECT_EQ(templates::renameNoReplace(paths::Utf8Of(from), paths::Utf8Of(dir.path() / u8"Новый.docx")), 0);
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(ReadFile(dir.path() / u8"Новый.docx"), "акт");
}

TEST(FileURITest, EncodesEverythingButUnreservedCharactersAndSlashes) {
  // Escaping works on UTF-8 bytes, not on characters: "А" is D0 90 and becomes %D0%90. "#" and "%"
  // must be escaped too, as a bare "#" would start the fragment and a bare "%" an escape.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/data/templates", "file:///home/u/data/templates"},
      {"/tmp/a b/Акт #1%.docx", "file:///tmp/a%20b/%D0%90%D0%BA%D1%82%20%231%25.docx"},
#ifdef _WIN32
      // The drive is kept and either separator is a slash; a share names its server.
      {R"(C:\Users\u\Шаблоны)", "file:///C:/Users/u/%D0%A8%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD%D1%8B"},
      {R"(d:\a b\#1.docx)", "file:///d:/a%20b/%231.docx"},
      {"C:/data/templates", "file:///C:/data/templates"},
      {R"(\\server\share\x.docx)", "file://server/share/x.docx"},
#else
      // A backslash is a character of a Linux name like any other.
      {R"(/tmp/a\b)", "file:///tmp/a%5Cb"},
#endif
  };
  for (const auto& [path, uri] : cases) EXPECT_EQ(templates::FileURI(path), uri) << path;
}

TEST_F(ManagerTest, RenameRefusalsChangeNothing) {
  const Template t = Add("Договор.docx");
  EXPECT_EQ(manager->Rename(t.ID, "  ").error().message, "имя не может быть пустым");
  EXPECT_TRUE(manager->Rename(t.ID, "../../вне").error().message.starts_with("недопустимое имя"));
  EXPECT_TRUE(manager->Rename(t.ID, "под/папка").error().message.starts_with("недопустимое имя"));
  EXPECT_FALSE(manager->Rename(9999, "x"));
  EXPECT_EQ(store->GetTemplate(t.ID)->File, "Договор.docx");
  EXPECT_EQ(FilesIn(templates), std::vector<std::string>{"Договор.docx"});
  // Both places a leaked "../../вне" could reach are checked: one level up from `templates` is the
  // temporary directory, two levels up is its parent.
  EXPECT_FALSE(fs::exists(dir.path() / u8"вне.docx"));
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / u8"вне.docx"));
}

TEST_F(ManagerTest, RenameOfAVanishedFileFailsAndKeepsTheRow) {
  const Template t = Add("Договор.docx");
  // Removed behind the manager's back, so the step on the file fails while the row still exists;
  // the row must not be given a name that no file has.
  fs::remove(templates / u8"Договор.docx");
  auto renamed = manager->Rename(t.ID, "Акт");
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(renamed.error().message.starts_with("rename ")) << renamed.error().message;
  EXPECT_EQ(store->GetTemplate(t.ID)->File, "Договор.docx");
}

TEST_F(ManagerTest, ARowThatCannotBeRenamedTakesTheFileBack) {
  const Template t = Add("Договор.docx");
  // Here the file can be renamed but the row cannot. The caller gets the store's error, and the
  // folder must again show the old name, or the row would point at nothing.
  Exec("CREATE TRIGGER frozen BEFORE UPDATE ON templates BEGIN SELECT RAISE(ABORT, 'только чтение'); END");
  auto renamed = manager->Rename(t.ID, "Акт");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message, "только чтение");
  EXPECT_EQ(FilesIn(templates), std::vector<std::string>{"Договор.docx"});
}

TEST_F(ManagerTest, DeleteRemovesRowAndFileAndToleratesAMissingFile) {
  const Template a = Add("Договор.docx");
  const Template b = Add("Анкета.xlsx");
  ASSERT_TRUE(manager->Delete(a.ID));
  EXPECT_EQ(FilesIn(templates), std::vector<std::string>{"Анкета.xlsx"});
  fs::remove(templates / u8"Анкета.xlsx");
  // A missing file is no error, since the goal of deleting is already met; a missing row is one,
  // as the second call for the same id shows.
  EXPECT_TRUE(manager->Delete(b.ID));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM templates"), 0);
  EXPECT_FALSE(manager->Delete(b.ID));
}

TEST_F(ManagerTest, AStoredNameLeadingOutIsNeverUsedAsAPath) {
  WriteFile(dir.path() / "secret.txt", "секрет");
  // Written by SQL to get a name into the table that Rename would refuse. From `templates` it
  // leads to a file that really exists, so the refusals below cannot be put down to a missing
  // file.
  Exec("INSERT INTO templates(profile_id, name, file, added_at) VALUES(1, 'x', '../secret.txt', '2026-01-01')");
  const std::int64_t id = Int(store->panel(), "SELECT MAX(id) FROM templates");
  EXPECT_FALSE(manager->Path(*store->GetTemplate(id)));
  EXPECT_FALSE(manager->CopyTo(id, paths::Utf8Of(incoming)));
  EXPECT_FALSE(manager->Rename(id, "y"));
  // Deleting still succeeds, so that such a row can be got rid of, but it takes away the row
  // alone: the file outside the folder keeps its content.
  EXPECT_TRUE(manager->Delete(id));
  EXPECT_EQ(ReadFile(dir.path() / "secret.txt"), "секрет");
  EXPECT_EQ(FilesIn(incoming), std::vector<std::string>{});
}

TEST_F(ManagerTest, CopyToNumbersASecondCopy) {
  const Template t = Add("Договор.docx", "байты");
  const fs::path desk = dir.path() / "Desktop";
  fs::create_directory(desk);
  EXPECT_EQ(*manager->CopyTo(t.ID, paths::Utf8Of(desk)), paths::Utf8Of(desk / u8"Договор.docx"));
  // The same numbering applies in the target folder, and the returned path names the copy actually
  // made, which may differ from the template's own file name.
  EXPECT_EQ(*manager->CopyTo(t.ID, paths::Utf8Of(desk)), paths::Utf8Of(desk / u8"Договор (2).docx"));
  EXPECT_EQ(ReadFile(desk / u8"Договор (2).docx"), "байты");
  // The target folder is not created.
  EXPECT_FALSE(manager->CopyTo(t.ID, paths::Utf8Of(dir.path() / u8"нет")));
  EXPECT_FALSE(fs::exists(dir.path() / u8"нет"));
}

TEST(CopyFileTest, ReplacesOrRefusesAnExistingTarget) {
  TempDir dir;
  WriteFile(dir.path() / "a", "новое");
  WriteFile(dir.path() / "b", "старое и длинное");
  // The default mode replaces the target. The old content is the longer one, so a copy that did
  // not truncate would leave its tail behind.
  ASSERT_TRUE(templates::copyFile(dir.file("a"), dir.file("b")));
  EXPECT_EQ(ReadFile(dir.path() / "b"), "новое");
  WriteFile(dir.path() / "c", "чужое");
  EXPECT_FALSE(templates::copyFile(dir.file("a"), dir.file("c"), templates::CopyMode::New));
  EXPECT_EQ(ReadFile(dir.path() / "c"), "чужое");
  // A source that cannot be read must not leave an empty target.
  EXPECT_FALSE(templates::copyFile(dir.file("missing"), dir.file("d")));
  EXPECT_FALSE(fs::exists(dir.path() / "d"));
}

}  // namespace
}  // namespace velmora::testing
