// The one-time carry-over of the configuration's seed lists and of an old notepad text.

#include <gtest/gtest.h>

#include "core/app/legacy_import.h"
#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using LegacyImportTest = AppTest;

// Tiles are expected in the order folders, sites, actions, with each list keeping its own order:
// one folder, two sites and one action land at indexes 0, 1 to 2, and 3.
TEST_F(LegacyImportTest, SeedListsBecomeTilesOfTheFirstProfileOnce) {
  config::Config c;
  c.Folders = std::vector<config::Folder>{{"Документы", "/home/u/Documents"}};
  c.Sites = std::vector<config::Site>{{"ЕГРЮЛ", "https://egrul.nalog.ru/"}, {"ФНС", "https://www.nalog.gov.ru/"}};
  c.Actions = std::vector<config::Action>{{"Калькулятор", "gnome-calculator"}};
  importLegacyData(c, *store);
  // A repeat that added the lists again would leave eight tiles instead of four.
  importLegacyData(c, *store);
  const auto tiles = *store->ListTiles(1);
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles[0].Kind, "folder");
  EXPECT_EQ(tiles[0].Target, "/home/u/Documents");
  EXPECT_EQ(tiles[1].Kind, "site");
  EXPECT_EQ(tiles[2].Name, "ФНС");
  EXPECT_EQ(tiles[3].Kind, "action");
  EXPECT_EQ(tiles[3].Target, "gnome-calculator");
  EXPECT_EQ(*store->GetKV("tiles_imported"), "1");
}

TEST_F(LegacyImportTest, AbsentListsImportNothingButMarkTheImport) {
  importLegacyData(config::Config{}, *store);
  EXPECT_TRUE(store->ListTiles(1)->empty());
  EXPECT_EQ(*store->GetKV("tiles_imported"), "1");
}

TEST_F(LegacyImportTest, OldNotepadTextBecomesADraftNote) {
  ASSERT_TRUE(store->SetKV("notepad", "старые заметки\nвторая строка"));
  importLegacyData(config::Config{}, *store);
  const auto notes = *store->ListNotes(1);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].Title, "Черновик");
  // Both lines arrive with the line break intact; the title is a fixed word, not taken from the
  // text.
  EXPECT_EQ(store->GetNote(notes[0].ID)->Content, "старые заметки\nвторая строка");
  // Once the note holds the text, the old key is emptied, so the second run below has nothing left
  // to carry over.
  EXPECT_EQ(*store->GetKV("notepad"), "");
  importLegacyData(config::Config{}, *store);
  EXPECT_EQ(store->ListNotes(1)->size(), 1u);
}

TEST_F(LegacyImportTest, NotepadTextStaysWhenTheNoteCannotBeWritten) {
  ASSERT_TRUE(store->SetKV("notepad", "не потерять"));
  ASSERT_TRUE(store->panel().With([](Conn& c) {
    // The trigger blocks updates only, so a note row can still be inserted before its write fails.
    // RAISE(FAIL) does not undo earlier changes, which is why the empty list below matters: no
    // blank note may stay behind.
    return c.Exec("CREATE TRIGGER no_notes BEFORE UPDATE ON notes BEGIN SELECT RAISE(FAIL, 'запись запрещена'); END");
  }));
  importLegacyData(config::Config{}, *store);
  EXPECT_EQ(*store->GetKV("notepad"), "не потерять");
  EXPECT_TRUE(store->ListNotes(1)->empty());
}

}  // namespace
}  // namespace velmora::testing
