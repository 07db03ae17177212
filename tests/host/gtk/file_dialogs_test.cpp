// The file choosers: asked for from a worker thread, answered on the main thread through the
// real GTK dialog (found among the toplevel windows and answered as a user would).

#include "host/gtk/file_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/support/temp_dir.h"

namespace velmora::gtk {
namespace {

using namespace std::chrono_literals;

TEST(CaseInsensitivePatternTest, LettersMatchEitherCase) {
  EXPECT_EQ(CaseInsensitivePattern("*.docx"), "*.[dD][oO][cC][xX]");
  EXPECT_EQ(CaseInsensitivePattern("*.7z"), "*.7[zZ]");
  EXPECT_EQ(CaseInsensitivePattern("*"), "*");
}

class FileDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  // Turns the main loop until the chooser is shown; null after the time-out.
  static GtkFileChooserDialog* waitForDialog() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      g_main_context_iteration(nullptr, FALSE);
      GList* windows = gtk_window_list_toplevels();
      GtkFileChooserDialog* found = nullptr;
      for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
          found = GTK_FILE_CHOOSER_DIALOG(w->data);
      g_list_free(windows);
      if (found) return found;
      std::this_thread::sleep_for(1ms);
    }
    return nullptr;
  }

  // Turns the main loop until the answer is there.
  static Result<std::string> await(std::future<Result<std::string>>& answer) {
    while (answer.wait_for(1ms) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
    return answer.get();
  }

  FileDialogs dialogs{[] { return static_cast<GtkWindow*>(nullptr); }};
};

TEST_F(FileDialogsTest, OpenFileReturnsTheChosenPathWithTheFiltersOffered) {
  testing::TempDir tmp;
  const std::string file = tmp.file("Отчёт.DOCX");
  testing::WriteFile(file, "x");
  FileChoice choice{FileChoice::Kind::OpenFile, "Шаблон", "", {{"Документы", "*.docx;*.doc"}, {"Все файлы", "*"}}};
  auto answer = std::async(std::launch::async, [&] { return dialogs.Ask(choice); });

  GtkFileChooserDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Шаблон");
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
  ASSERT_EQ(g_slist_length(filters), 2u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Документы");
  // The upper-case extension passes the first filter.
  GtkFileFilterInfo info{GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "Отчёт.DOCX", nullptr};
  EXPECT_TRUE(gtk_file_filter_filter(GTK_FILE_FILTER(filters->data), &info));
  g_slist_free(filters);

  ASSERT_TRUE(gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), file.c_str()));
  // The selection is applied by the dialog's own folder loading; let it settle.
  const auto end = std::chrono::steady_clock::now() + 5s;
  gchar* selected = nullptr;
  while (!(selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) &&
         std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
  g_free(selected);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  const auto path = await(answer);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, file);
}

TEST_F(FileDialogsTest, CancelledSaveAnswersEmptyAndProposesTheName) {
  FileChoice choice{FileChoice::Kind::SaveFile, "Экспорт журнала", "журнал.csv", {{"CSV", "*.csv"}}};
  auto answer = std::async(std::launch::async, [&] { return dialogs.Ask(choice); });
  GtkFileChooserDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  EXPECT_STREQ(name, "журнал.csv");
  g_free(name);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SAVE);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  const auto path = await(answer);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "");
}

TEST_F(FileDialogsTest, ClosingAllAnswersTheWaitingCallsAndLaterOnes) {
  auto answer = std::async(std::launch::async, [&] { return dialogs.Ask({FileChoice::Kind::Folder, "Папка", "", {}}); });
  GtkFileChooserDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  dialogs.CloseAll();
  const auto path = await(answer);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "");
  // Once closed, a new request does not wait for a main loop that is about to stop.
  const auto later = dialogs.Ask({FileChoice::Kind::Folder, "Папка", "", {}});
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, "");
}

}  // namespace
}  // namespace velmora::gtk
