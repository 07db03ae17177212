// The templates grid as the page reaches it: adding dropped files, renaming, deleting,
// opening, copying out, and the "/tplfile/" answers the drag-out fetches.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// The tests call the app by method name with a JSON argument list, then look at the list the page
// would get, the files in the templates folder and the events left in sink. Taking events empties
// the sink, so a check covers what has happened since the last take.
class TemplatesTest : public AppTest {
 protected:
  // Writes a file to be dropped and returns its path in UTF-8, the form the calls take. It lies in
  // "in", apart from the templates folder, so what a test later finds in that folder is a copy.
  std::string Source(const std::string& name, const std::string& content = "байты шаблона") {
    fs::create_directories(dir.path() / "in");
    WriteFile(dir.path() / "in" / paths::PathFromUtf8(name), content);
    return paths::Utf8Of(dir.path() / "in" / paths::PathFromUtf8(name));
  }
  Json List() { return OkCall("ListTemplates"); }
  // Searches the current profile's list and gives 0 when the name is not in it.
  std::int64_t IdOf(const std::string& name) {
    for (const auto& t : List())
      if (t["name"] == name) return t["id"].get<std::int64_t>();
    return 0;
  }
  fs::path Templates() { return paths->TemplatesDir(); }
};

TEST_F(TemplatesTest, AddTemplatesCopiesEachFileForTheCurrentProfile) {
  // The outer array is the argument list; the inner one is its single argument, the paths dropped
  // together.
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx"), Source("Анкета.xlsx")})}));
  // One event for the whole drop, not one per file.
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"templates:changed"});
  const Json list = List();
  ASSERT_EQ(list.size(), 2u);
  // Sorted by name, not by order of adding: "Анкета" was passed second and comes first.
  EXPECT_EQ(list[0]["name"], "Анкета.xlsx");
  EXPECT_EQ(list[1]["file"], "Договор.docx");
  EXPECT_EQ(list[1]["profileId"], 1);
  EXPECT_EQ(ReadFile(Templates() / u8"Договор.docx"), "байты шаблона");

  // The call also makes the new profile current, so the list is now that profile's and empty.
  OkCall("AddProfile", Json::array({"Второй"}));
  EXPECT_TRUE(List().empty());
}

TEST_F(TemplatesTest, OneFailureNeverStopsTheOthers) {
  fs::create_directories(dir.path() / "in" / u8"Папка");
  const std::string missing = paths::Utf8Of(dir.path() / "in" / u8"нет.docx");
  // The good file stands between two bad ones, so stopping at the first failure would lose it.
  const std::string error =
      ErrCall("AddTemplates", Json::array({Json::array({paths::Utf8Of(dir.path() / "in" / u8"Папка"), Source("Акт.docx"), missing})}));
  // Reasons are joined with "; " in the order of the paths. Only the start is compared, as the
  // missing file's own details follow it.
  EXPECT_TRUE(error.starts_with("папки не поддерживаются: Папка; файл недоступен: ")) << error;
  // The call failed as a whole, yet one file was added, so the page still has to be told to
  // reload.
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"templates:changed"});
  ASSERT_EQ(List().size(), 1u);

  // Only failures: nothing is announced.
  EXPECT_FALSE(Call("AddTemplates", Json::array({Json::array({missing})})));
  EXPECT_TRUE(sink.Take().empty());
  // An empty drop is a success that changes nothing, hence no event.
  OkCall("AddTemplates", Json::array({Json::array()}));
  EXPECT_TRUE(sink.Take().empty());
}

// A path with a NUL names one file to the system and another to the row: refused, and the
// file under the cut name is neither copied nor listed.
TEST_F(TemplatesTest, APathHoldingANulIsRefused) {
  const std::string real = Source("Акт.docx");
  // The length is given because a plain literal would end at the NUL: five bytes, the NUL and
  // ".exe".
  const std::string withNul = real + std::string("\0.exe", 5);
  const std::string error = ErrCall("AddTemplates", Json::array({Json::array({withNul})}));
  EXPECT_TRUE(error.starts_with("путь содержит нулевой символ: ")) << error;
  EXPECT_TRUE(List().empty());
  // The cut path names a file that exists, so a copy made through it would have succeeded and
  // shown up here.
  EXPECT_FALSE(fs::exists(Templates() / u8"Акт.docx"));
  EXPECT_TRUE(sink.Take().empty());

  OkCall("AddTemplates", Json::array({Json::array({real})}));
  // Eight bytes: two for "Б", one NUL, five for ".docx". The message shows the NUL as the visible
  // text \x00.
  EXPECT_EQ(ErrCall("RenameTemplate", Json::array({IdOf("Акт.docx"), std::string("Б\0.docx", 8)})),
            "имя содержит нулевой символ: \"Б\\x00.docx\"");
  EXPECT_EQ(List()[0]["name"], "Акт.docx");
}

TEST_F(TemplatesTest, RenameAndDeleteAnnounceRefusalsDoNot) {
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx")})}));
  const std::int64_t id = IdOf("Договор.docx");
  // Drops the event of the addition, so that the next check sees the rename alone.
  sink.Take();

  // The new name has no extension; the template keeps its own, so "Акт" becomes "Акт.docx" in the
  // list and on disk.
  OkCall("RenameTemplate", Json::array({id, "Акт"}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"templates:changed"});
  EXPECT_EQ(List()[0]["name"], "Акт.docx");
  EXPECT_TRUE(fs::exists(Templates() / u8"Акт.docx"));

  // A name of spaces counts as empty.
  EXPECT_EQ(ErrCall("RenameTemplate", Json::array({id, "   "})), "имя не может быть пустым");
  EXPECT_FALSE(Call("RenameTemplate", Json::array({4242, "x"})));
  EXPECT_FALSE(Call("DeleteTemplate", Json::array({4242})));
  EXPECT_TRUE(sink.Take().empty());

  fs::remove(Templates() / u8"Акт.docx");  // removed by hand
  // A file already gone must not block the deletion, or its row could never be cleared from the
  // grid.
  OkCall("DeleteTemplate", Json::array({id}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"templates:changed"});
  EXPECT_TRUE(List().empty());
}

TEST_F(TemplatesTest, OpenAndClipboardUseTheFilesFullPath) {
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx")})}));
  const std::int64_t id = IdOf("Договор.docx");
  OkCall("OpenTemplate", Json::array({id}));
  OkCall("CopyTemplateToClipboard", Json::array({id}));
  const std::string full = paths::Utf8Of(Templates() / u8"Договор.docx");
  EXPECT_EQ(fake.shell.opened, std::vector<std::string>{full});
  EXPECT_EQ(fake.clipboard.file, full);
  EXPECT_FALSE(Call("OpenTemplate", Json::array({777})));
  EXPECT_FALSE(Call("CopyTemplateToClipboard", Json::array({777})));
  // The clipboard's own message reaches the page unchanged.
  fake.clipboard.error = "буфер обмена занят другим приложением";
  EXPECT_EQ(ErrCall("CopyTemplateToClipboard", Json::array({id})), "буфер обмена занят другим приложением");
  EXPECT_EQ(sink.Take().size(), 1u);  // the one "templates:changed" of the addition
}

TEST_F(TemplatesTest, CopyToDesktopFollowsTheUsersDesktopFolder) {
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx")})}));
  const std::int64_t id = IdOf("Договор.docx");
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  // The folder is named but not created yet.
  fake.folders.desktop = paths::Utf8Of(home / "Desktop");

  // No desktop folder yet: the system's error, nothing created.
  EXPECT_FALSE(Call("CopyTemplateToDesktop", Json::array({id})));
  EXPECT_FALSE(fs::exists(home / "Desktop"));

  fs::create_directories(home / "Desktop");
  EXPECT_EQ(OkCall("CopyTemplateToDesktop", Json::array({id})), paths::Utf8Of(home / "Desktop" / u8"Договор.docx"));
  // A taken name gets a number before the extension, and the call returns the name really used.
  // The first copy is not overwritten.
  EXPECT_EQ(OkCall("CopyTemplateToDesktop", Json::array({id})), paths::Utf8Of(home / "Desktop" / u8"Договор (2).docx"));

  // The desktop folder is asked for at each copy, so a change applies at once. The new folder has
  // no such file, so the number is dropped again.
  fake.folders.desktop = paths::Utf8Of(home / u8"Рабочий стол");
  fs::create_directories(home / u8"Рабочий стол");
  EXPECT_EQ(OkCall("CopyTemplateToDesktop", Json::array({id})), paths::Utf8Of(home / u8"Рабочий стол" / u8"Договор.docx"));
  EXPECT_EQ(ReadFile(home / u8"Рабочий стол" / u8"Договор.docx"), "байты шаблона");

  // A desktop that cannot name its folder: its reason, word for word.
  fake.folders.error = "домашняя папка не найдена";
  EXPECT_EQ(ErrCall("CopyTemplateToDesktop", Json::array({id})), "домашняя папка не найдена");
  EXPECT_EQ(sink.Take().size(), 1u);
}

TEST_F(TemplatesTest, ACopyOfAVanishedFileFails) {
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx")})}));
  const std::int64_t id = IdOf("Договор.docx");
  fs::remove(Templates() / u8"Договор.docx");
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "Desktop");
  fake.folders.desktop = paths::Utf8Of(home / "Desktop");
  EXPECT_FALSE(Call("CopyTemplateToDesktop", Json::array({id})));
  // The row is still there but its file is not; the failed copy must leave no empty file behind.
  EXPECT_TRUE(fs::is_empty(home / "Desktop"));
}

// ---- "/tplfile/" ----

TEST_F(TemplatesTest, ServesTheFileAsADownloadOfItsName) {
  // The count is in bytes: P, K, NUL, the byte 3 and a space make five, and six two-byte letters
  // make twelve. The NUL inside shows that the body is not cut as a C string.
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx", std::string("PK\0\x03 двоичное", 17))})}));
  const std::int64_t id = IdOf("Договор.docx");
  // The handler is called directly, with the path as the page would request it.
  const ServedFile f = app->templates().serveTemplateFile("/tplfile/" + std::to_string(id));
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.contentType, "application/octet-stream");
  EXPECT_EQ(f.attachmentName, "Договор.docx");
  EXPECT_EQ(f.body, std::string("PK\0\x03 двоичное", 17));

  // Any profile's template is served.
  OkCall("AddProfile", Json::array({"Второй"}));
  EXPECT_EQ(app->templates().serveTemplateFile("/tplfile/" + std::to_string(id)).status, 200);
}

TEST_F(TemplatesTest, BadMissingAndUnreadableAnswers) {
  OkCall("AddTemplates", Json::array({Json::array({Source("Договор.docx")})}));
  const std::int64_t id = IdOf("Договор.docx");
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  // 400 means that the text after the prefix is not wholly a number that fits: "1x", an id
  // followed by more path, and 23 digits all fail. 404 means that it was read as a number but no
  // template has it, which is why "-1" belongs there.
  const Case cases[] = {
      {"/tplfile/abc", 400, "bad id\n"},
      {"/tplfile/", 400, "bad id\n"},
      {"/tplfile/1x", 400, "bad id\n"},
      {"/tplfile/../../etc/passwd", 400, "bad id\n"},
      {"/tplfile/" + std::to_string(id) + "/../../panel.db", 400, "bad id\n"},
      {"/tplfile/%2e%2e%2fpanel.db", 400, "bad id\n"},
      {"/tplfile/99999999999999999999999", 400, "bad id\n"},
      {"/tplfile/4242", 404, "not found\n"},
      {"/tplfile/-1", 404, "not found\n"},
  };
  for (const Case& c : cases) {
    const ServedFile f = app->templates().serveTemplateFile(c.path);
    EXPECT_EQ(f.status, c.status) << c.path;
    EXPECT_EQ(f.body, c.body) << c.path;
    // A refusal carries no download name.
    EXPECT_TRUE(f.attachmentName.empty());
  }

  fs::remove(Templates() / u8"Договор.docx");
  // The row exists, so this is a 500 and not a 404; the body does not tell which path failed.
  const ServedFile gone = app->templates().serveTemplateFile("/tplfile/" + std::to_string(id));
  EXPECT_EQ(gone.status, 500);
  EXPECT_EQ(gone.body, "unreadable\n");
}

TEST_F(TemplatesTest, NothingOutsideTheFolderIsServed) {
  WriteFile(dir.path() / "secret.txt", "секрет");
  // Rows are written straight to the store, since AddTemplates would copy the file in and choose
  // the stored name itself.
  const auto outside = *store->AddTemplate(1, "secret.txt", "../../secret.txt");
  // Joining a folder with an absolute path yields the absolute path, so a plain join would leave
  // the folder.
  const auto absolute = *store->AddTemplate(1, "secret.txt", paths::Utf8Of(dir.path() / "secret.txt"));
  EXPECT_EQ(app->templates().serveTemplateFile("/tplfile/" + std::to_string(outside)).status, 404);
  EXPECT_EQ(app->templates().serveTemplateFile("/tplfile/" + std::to_string(absolute)).status, 404);

  // A link inside the folder that leads out is not followed.
#ifndef _WIN32  // symbolic links need a privilege on Windows
  fs::create_symlink(dir.path() / "secret.txt", Templates() / u8"ссылка.txt");
  // The stored name is a plain one inside the folder, so the name alone cannot give it away. The
  // refusal comes as a failed read, 500, not as an unknown id.
  const auto link = *store->AddTemplate(1, "ссылка.txt", "ссылка.txt");
  const ServedFile f = app->templates().serveTemplateFile("/tplfile/" + std::to_string(link));
  EXPECT_EQ(f.status, 500);
  EXPECT_EQ(f.body.find("секрет"), std::string::npos);
#endif
}

}  // namespace
}  // namespace velmora::testing
