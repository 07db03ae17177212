#include "platform/linux/clipboard_gtk.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmora::linux_platform {

namespace {

// One piece of work handed to the main loop, shared by the waiting caller and the loop so
// that either may finish first.
template <class R>
struct MainTask {
  std::function<R()> work;
  std::mutex mu;
  std::condition_variable done;
  std::optional<R> result;  // guarded by mu
};

template <class R>
gboolean runTask(gpointer data) {
  auto& task = *static_cast<std::shared_ptr<MainTask<R>>*>(data);
  R result = task->work();
  {
    std::lock_guard lock(task->mu);
    task->result = std::move(result);
  }
  task->done.notify_all();
  return G_SOURCE_REMOVE;
}

template <class R>
void dropTask(gpointer data) {
  delete static_cast<std::shared_ptr<MainTask<R>>*>(data);
}

// Runs the work on the main thread: at once when called there, else through an idle source
// of the main context (never inline on the calling thread, even when no loop runs).
template <class R>
R onMain(std::thread::id mainThread, std::chrono::milliseconds wait, std::function<R()> work) {
  if (std::this_thread::get_id() == mainThread) return work();
  auto task = std::make_shared<MainTask<R>>();
  task->work = std::move(work);
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runTask<R>, new std::shared_ptr<MainTask<R>>(task), dropTask<R>);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  std::unique_lock lock(task->mu);
  if (!task->done.wait_for(lock, wait, [&] { return task->result.has_value(); }))
    return R(Fail("буфер обмена не отвечает"));
  return std::move(*task->result);
}

// What GTK's text targets can carry: UTF-8 without NUL.
Status checkText(const std::string& text) {
  if (text.find('\0') != std::string::npos) return Fail("текст с символом NUL нельзя поместить в буфер обмена");
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return Fail("текст не в кодировке UTF-8");
  return Ok();
}

GtkClipboard* systemClipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// What a copied file is offered as, in the order of the targets below.
struct FileOffer {
  std::string gnomeCopiedFiles;  // "copy\nfile:///…"
  std::string uriList;           // "file:///…\r\n"
};

enum Target : guint { kGnomeCopiedFiles = 0, kUriList = 1 };

void offerFile(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto& offer = *static_cast<const FileOffer*>(data);
  const std::string& bytes = info == kGnomeCopiedFiles ? offer.gnomeCopiedFiles : offer.uriList;
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
}

void forgetFile(GtkClipboard*, gpointer data) { delete static_cast<FileOffer*>(data); }

// A password on offer. The clipboard holds one reference until its content is replaced
// (then `held` turns false), the timer that takes it off again holds the other.
struct SecretOffer {
  std::string text;
  bool held = true;  // main thread only
};
using SecretRef = std::shared_ptr<SecretOffer>;

// The target the clipboard managers of KDE and others read to keep a copy out of their
// history; it is answered with "secret".
constexpr guint kPasswordHint = G_MAXUINT;

void offerSecret(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto& offer = **static_cast<SecretRef*>(data);
  if (info == kPasswordHint) {
    static constexpr char kSecret[] = "secret";
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(kSecret), sizeof kSecret - 1);
    return;
  }
  gtk_selection_data_set_text(selection, offer.text.data(), static_cast<gint>(offer.text.size()));
}

void forgetSecret(GtkClipboard*, gpointer data) {
  auto* ref = static_cast<SecretRef*>(data);
  (*ref)->held = false;
  delete ref;
}

gboolean takeSecretBack(gpointer data) {
  // Clearing calls forgetSecret, which drops the clipboard's reference.
  if ((*static_cast<SecretRef*>(data))->held) gtk_clipboard_clear(systemClipboard());
  return G_SOURCE_REMOVE;
}

void dropTimerRef(gpointer data) { delete static_cast<SecretRef*>(data); }

}  // namespace

ClipboardGtk::ClipboardGtk(std::chrono::milliseconds wait) : mainThread_(std::this_thread::get_id()), wait_(wait) {}

Status ClipboardGtk::SetText(const std::string& text) {
  VELMORA_TRY(checkText(text));
  return onMain<Status>(mainThread_, wait_, [text]() -> Status {
    gtk_clipboard_set_text(systemClipboard(), text.data(), static_cast<gint>(text.size()));
    return Ok();
  });
}

Status ClipboardGtk::SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) {
  VELMORA_TRY(checkText(text));
  return onMain<Status>(mainThread_, wait_, [text, keepFor]() -> Status {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gtk_target_list_add(list, gdk_atom_intern_static_string("x-kde-passwordManagerHint"), 0, kPasswordHint);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    auto offer = std::make_shared<SecretOffer>(SecretOffer{text});
    auto* held = new SecretRef(offer);
    const gboolean taken = gtk_clipboard_set_with_data(systemClipboard(), targets, static_cast<guint>(count),
                                                       offerSecret, forgetSecret, held);
    gtk_target_table_free(targets, count);
    if (!taken) {
      delete held;
      return Fail("не удалось поместить текст в буфер обмена");
    }
    const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(keepFor.count(), 0, G_MAXINT));
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, takeSecretBack, new SecretRef(offer), dropTimerRef);
    return Ok();
  });
}

Result<std::string> ClipboardGtk::GetText() {
  return onMain<Result<std::string>>(mainThread_, wait_, []() -> Result<std::string> {
    gchar* text = gtk_clipboard_wait_for_text(systemClipboard());
    if (!text) return std::string();
    std::string out(text);
    g_free(text);
    return out;
  });
}

Status ClipboardGtk::SetFileCopy(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::string reason = error ? error->message : "неверный путь";
    g_clear_error(&error);
    return Fail("не удалось поместить файл в буфер обмена: " + reason);
  }
  FileOffer offer{"copy\n" + std::string(uri), std::string(uri) + "\r\n"};
  g_free(uri);
  return onMain<Status>(mainThread_, wait_, [offer = std::move(offer)]() -> Status {
    static const GtkTargetEntry kTargets[] = {
        {const_cast<gchar*>("x-special/gnome-copied-files"), 0, kGnomeCopiedFiles},
        {const_cast<gchar*>("text/uri-list"), 0, kUriList},
    };
    auto* owned = new FileOffer(offer);
    if (!gtk_clipboard_set_with_data(systemClipboard(), kTargets, G_N_ELEMENTS(kTargets), offerFile, forgetFile,
                                     owned)) {
      delete owned;
      return Fail("не удалось поместить файл в буфер обмена");
    }
    return Ok();
  });
}

}  // namespace velmora::linux_platform
