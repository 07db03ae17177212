#pragma once
// The desktop's file and folder choosers, asked for from the page's calls. A call waits on
// its worker thread while the chooser runs on the main thread, which keeps running.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace velmora::gtk {

struct FileChoice {
  enum class Kind { Folder, OpenFile, SaveFile };
  Kind kind = Kind::OpenFile;
  std::string title;
  std::string suggestedName;  // SaveFile: the name proposed in the dialog
  // Label and patterns ("*.sh;*.py"), the first one preselected. Patterns match without
  // regard to case, as files made on Windows often have upper-case extensions; an element
  // with a "/" is a type of file ("application/x-executable").
  std::vector<std::pair<std::string, std::string>> filters;
};

// Thread contract: Ask is called on worker threads (never the main thread, which it waits
// for); CloseAll on the main thread.
class FileDialogs {
 public:
  // `parent` gives the window the dialogs belong to (may give null); called on the main thread.
  explicit FileDialogs(std::function<GtkWindow*()> parent);
  ~FileDialogs();
  FileDialogs(const FileDialogs&) = delete;
  FileDialogs& operator=(const FileDialogs&) = delete;

  // Shows the chooser and waits for the user: the chosen path, or "" when cancelled (also
  // when the program closes the dialog while it ends).
  Result<std::string> Ask(const FileChoice& choice);
  // Cancels every open dialog and every one not yet shown, and answers later requests with
  // "" at once (the program is ending and the main loop stops).
  void CloseAll();

  struct Pending;

 private:
  void show(const std::shared_ptr<Pending>& pending, const FileChoice& choice);

  std::function<GtkWindow*()> parent_;
  std::mutex mu_;
  std::set<std::shared_ptr<Pending>> pending_;
  bool closed_ = false;
};

// "*.docx" as a pattern that also matches "*.DOCX" and "*.Docx".
std::string CaseInsensitivePattern(const std::string& pattern);

}  // namespace velmora::gtk
