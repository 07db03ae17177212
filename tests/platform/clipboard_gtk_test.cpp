// The GTK clipboard on a real X display: text both ways from another thread than GTK's, a
// copied file offered as the file managers expect it, and no hang without a main loop.

#include "platform/linux/clipboard_gtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;

// GTK's main thread for the whole test program: initialises GTK, builds the clipboard there
// and runs the main loop until the program's tests are done.
class GtkThread {
 public:
  GtkThread() {
    std::promise<bool> ready;
    thread_ = std::thread([&] {
      if (!gtk_init_check(nullptr, nullptr)) {
        ready.set_value(false);
        return;
      }
      clipboard_ = std::make_unique<ClipboardGtk>(5s);
      ready.set_value(true);
      gtk_main();
    });
    ok_ = ready.get_future().get();
  }
  ~GtkThread() {
    if (ok_) Run([] { gtk_main_quit(); });
    thread_.join();
  }

  [[nodiscard]] bool ok() const { return ok_; }
  ClipboardGtk& clipboard() { return *clipboard_; }

  // Runs `work` on the GTK thread and waits for it.
  void Run(std::function<void()> work) {
    std::promise<void> done;
    auto task = std::make_unique<std::function<void()>>([&] {
      work();
      done.set_value();
    });
    g_idle_add(
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          delete static_cast<std::function<void()>*>(data);
          return G_SOURCE_REMOVE;
        },
        task.release());
    done.get_future().wait();
  }

  // The bytes the clipboard offers for a target, read on the GTK thread; nothing when it
  // offers none.
  std::optional<std::string> Offered(const char* target) {
    std::optional<std::string> out;
    Run([&] {
      GtkSelectionData* data =
          gtk_clipboard_wait_for_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(target, FALSE));
      if (!data) return;
      const gint length = gtk_selection_data_get_length(data);
      if (length >= 0)
        out = std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                          static_cast<std::size_t>(length));
      gtk_selection_data_free(data);
    });
    return out;
  }

 private:
  std::thread thread_;
  bool ok_ = false;
  std::unique_ptr<ClipboardGtk> clipboard_;
};

class ClipboardGtkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gtk = new GtkThread(); }
  static void TearDownTestSuite() {
    delete gtk;
    gtk = nullptr;
  }
  void SetUp() override {
    if (!gtk->ok()) GTEST_SKIP() << "no X display";
  }

  static GtkThread* gtk;
};

GtkThread* ClipboardGtkTest::gtk = nullptr;

TEST_F(ClipboardGtkTest, TextGoesBothWaysFromAnyThread) {
  ClipboardGtk& clip = gtk->clipboard();
  const std::string text = "ИНН 7707083893\nКПП 773601001 😀";
  ASSERT_TRUE(clip.SetText(text));
  auto read = clip.GetText();
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, text);
  EXPECT_EQ(gtk->Offered("UTF8_STRING"), text);

  ASSERT_TRUE(clip.SetText(""));
  EXPECT_EQ(clip.GetText().value_or("?"), "");

  // On GTK's own thread the work runs at once instead of waiting for the loop it runs in.
  gtk->Run([&] {
    EXPECT_TRUE(clip.SetText("с главного потока"));
    EXPECT_EQ(clip.GetText().value_or("?"), "с главного потока");
  });
}

TEST_F(ClipboardGtkTest, TextWithNulIsRefused) {
  auto set = gtk->clipboard().SetText(std::string("a\0b", 3));
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message, "текст с символом NUL нельзя поместить в буфер обмена");
}

TEST_F(ClipboardGtkTest, AFileIsOfferedToPasteAsACopy) {
  ClipboardGtk& clip = gtk->clipboard();
  ASSERT_TRUE(clip.SetFileCopy("/tmp/шаблоны/Договор №1.docx"));
  const std::string uri = "file:///tmp/%D1%88%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD%D1%8B/"
                          "%D0%94%D0%BE%D0%B3%D0%BE%D0%B2%D0%BE%D1%80%20%E2%84%961.docx";
  EXPECT_EQ(gtk->Offered("x-special/gnome-copied-files"), "copy\n" + uri);
  EXPECT_EQ(gtk->Offered("text/uri-list"), uri + "\r\n");
  // A file is no text to paste.
  EXPECT_EQ(clip.GetText().value_or("?"), "");

  auto relative = clip.SetFileCopy("relative/path.docx");
  ASSERT_FALSE(relative);
  EXPECT_TRUE(relative.error().message.starts_with("не удалось поместить файл в буфер обмена")) << relative.error().message;
}

TEST_F(ClipboardGtkTest, APasswordIsMarkedSecretAndLeavesTheClipboardAfterItsTime) {
  ClipboardGtk& clip = gtk->clipboard();
  ASSERT_TRUE(clip.SetSecretText("p@ss 😀", 300ms));
  EXPECT_EQ(gtk->Offered("UTF8_STRING"), "p@ss 😀");
  EXPECT_EQ(gtk->Offered("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(clip.GetText().value_or("?"), "p@ss 😀");
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(clip.GetText().value_or("?"), "");
  EXPECT_EQ(gtk->Offered("UTF8_STRING"), std::nullopt);

  // Something copied meanwhile stays, and is not offered as a secret.
  ASSERT_TRUE(clip.SetSecretText("второй", 300ms));
  ASSERT_TRUE(clip.SetText("ИНН 7707083893"));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(clip.GetText().value_or("?"), "ИНН 7707083893");
  EXPECT_EQ(gtk->Offered("x-kde-passwordManagerHint"), std::nullopt);

  // A second password replaces the first; the first one's time does not end the second.
  ASSERT_TRUE(clip.SetSecretText("первый", 300ms));
  std::this_thread::sleep_for(150ms);
  ASSERT_TRUE(clip.SetSecretText("новый", 1500ms));
  std::this_thread::sleep_for(450ms);
  EXPECT_EQ(clip.GetText().value_or("?"), "новый");
}

// Without any main loop the work can never run: the caller gives up instead of hanging.
TEST(ClipboardGtkWithoutLoopTest, ACallFromAnotherThreadFailsInTime) {
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  EXPECT_EXIT(
      {
        ClipboardGtk clip(100ms);
        Status set = Fail("не вызван");
        std::thread([&] { set = clip.SetText("x"); }).join();
        std::exit(!set && set.error().message == "буфер обмена не отвечает" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora::linux_platform
