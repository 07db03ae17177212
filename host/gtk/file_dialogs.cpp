/*
 * Lets a worker thread wait for a file chooser that runs on the main thread. Ask registers a
 * Pending in pending_, posts show to the main thread and blocks on the Pending's future; the
 * dialog's response handler, or CloseAll, settles it and so wakes the worker. The mutex mu_ guards
 * pending_ and closed_, which both threads use, while the dialog pointers stay with the main
 * thread.
 */
#include "host/gtk/file_dialogs.h"

#include <future>

#include "host/gtk/main_thread.h"

namespace velmora::gtk {

// One request: answered once, by the dialog's response or by CloseAll.
struct FileDialogs::Pending {
  // Guards the answered flag and the promise; dialog and responseHandler are not covered by it.
  std::mutex mu;
  std::promise<std::string> answer;
  bool answered = false;
  GtkFileChooserNative* dialog = nullptr;  // main thread only, while shown
  gulong responseHandler = 0;

  // Later calls do nothing, because setting a promise a second time would throw.
  void settle(std::string path) {
    std::lock_guard lock(mu);
    if (answered) return;
    answered = true;
    answer.set_value(std::move(path));
  }
};

namespace {

// The signal handler's data: its shared pointer keeps the Pending alive for as long as the handler
// is connected.
struct Response {
  std::shared_ptr<FileDialogs::Pending> pending;
};

}  // namespace

// Turns each ASCII letter into a two-letter set and copies other characters as they are: "*.sh"
// becomes "*.[sS][hH]".
std::string CaseInsensitivePattern(const std::string& pattern) {
  std::string out;
  for (const char c : pattern) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    if (lower == upper) {
      out += c;
    } else {
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    }
  }
  return out;
}

FileDialogs::FileDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

FileDialogs::~FileDialogs() { CloseAll(); }

Result<std::string> FileDialogs::Ask(const FileChoice& choice) {
  auto pending = std::make_shared<Pending>();
  auto answer = pending->answer.get_future();
  {
    std::lock_guard lock(mu_);
    if (closed_) return std::string();
    // Registered before show is posted, so that a CloseAll coming in between finds the request and
    // settles it.
    pending_.insert(pending);
  }
  PostToMain([this, pending, choice] { show(pending, choice); });
  // Waits without holding mu_, which show and CloseAll need in order to bring the answer about.
  std::string path = answer.get();
  std::lock_guard lock(mu_);
  pending_.erase(pending);
  return path;
}

void FileDialogs::show(const std::shared_ptr<Pending>& pending, const FileChoice& choice) {
  {
    std::lock_guard lock(mu_);
    // CloseAll may have run between the post and this call; it has then already settled the
    // request, and no dialog must appear.
    if (closed_ || !pending_.contains(pending)) return;
  }
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = "_Открыть";
  if (choice.kind == FileChoice::Kind::Folder) {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    accept = "_Выбрать";
  } else if (choice.kind == FileChoice::Kind::SaveFile) {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    accept = "_Сохранить";
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(choice.title.c_str(), parent_ ? parent_() : nullptr, action, accept, "_Отмена");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (choice.kind == FileChoice::Kind::SaveFile) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!choice.suggestedName.empty()) gtk_file_chooser_set_current_name(chooser, choice.suggestedName.c_str());
  }
  for (const auto& [label, patterns] : choice.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, label.c_str());
    std::size_t start = 0;
    // Splits at ";": for "*.sh;*.py" (9 characters) start goes 0, 5, 10 and the loop ends after
    // two elements. Empty elements, as after a trailing ";", are skipped.
    while (start <= patterns.size()) {
      auto end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      const std::string one = patterns.substr(start, end - start);
      if (one.find('/') != std::string::npos)
        gtk_file_filter_add_mime_type(filter, one.c_str());
      else if (!one.empty())
        gtk_file_filter_add_pattern(filter, CaseInsensitivePattern(one).c_str());
      start = end + 1;
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  pending->dialog = dialog;
  pending->responseHandler = g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
        auto* r = static_cast<Response*>(data);
        std::string path;
        // Any other response, or a choice without a local file name, leaves the path empty, which
        // Ask returns as a cancel.
        if (response == GTK_RESPONSE_ACCEPT) {
          if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
            path = file;
            g_free(file);
          }
        }
        // Cleared before the object is released, so that a later CloseAll does not touch a dialog
        // that has ended.
        r->pending->dialog = nullptr;
        r->pending->settle(std::move(path));
        g_object_unref(native);  // ends the dialog; the response data goes with it
      }),
      new Response{pending}, [](gpointer data, GClosure*) { delete static_cast<Response*>(data); },
      GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void FileDialogs::CloseAll() {
  std::set<std::shared_ptr<Pending>> open;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    // Works on a copy: each settled Ask erases its entry from pending_ on its own thread, which
    // would upset a loop over the set itself, and settling needs no hold on mu_.
    open = pending_;
  }
  for (const auto& pending : open) {
    if (GtkFileChooserNative* dialog = std::exchange(pending->dialog, nullptr)) {
      // Disconnected first, so that closing the dialog cannot run the response handler, which
      // would release the dialog as well.
      g_signal_handler_disconnect(dialog, pending->responseHandler);
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
      g_object_unref(dialog);
    }
    // Also reached when no dialog was shown yet, so a worker whose show is still queued wakes too;
    // for a request already answered it changes nothing.
    pending->settle("");
  }
}

}  // namespace velmora::gtk
