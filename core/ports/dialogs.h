#pragma once
// The file and folder dialogs of the desktop. A dialog the user cancels answers with the
// empty text (or an empty save target), never with an error; an error means the dialog could
// not be shown at all.

#include <string>
#include <vector>

#include "core/base/result.h"

namespace velmora::platform {

// One choice of the file-type list: a label and its patterns ("*.sh;*.py"); an element with a
// "/" is a type of file ("application/x-executable"), for files that have no extension.
struct FileFilter {
  std::string label;
  std::string pattern;
};

// Where a file the user asked to save goes.
struct SaveTarget {
  std::string path;     // the file to write; empty: the user cancelled
  std::string shownAs;  // what the page is told: the path itself, or an address that fetches the file
};

// Thread contract: called from bound calls on the host's worker threads (never the GTK main
// thread); each call blocks until the user has answered.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A folder chosen by the user, titled `title`; "" when cancelled.
  virtual Result<std::string> PickFolder(const std::string& title) = 0;
  // An existing file chosen by the user, offered through `filters` (first one preselected);
  // "" when cancelled.
  virtual Result<std::string> PickFile(const std::string& title, const std::vector<FileFilter>& filters) = 0;
  // A file name to save under, proposing `suggestedName` in the dialog's default folder; an
  // empty path when cancelled.
  virtual Result<SaveTarget> SaveFile(const std::string& title, const std::string& suggestedName,
                                      const std::vector<FileFilter>& filters) = 0;
  // Whether PickFile can show a dialog at all: false where there is none (browser mode, whose
  // pickers only ever answer "cancelled"), so a caller can tell the user instead.
  [[nodiscard]] virtual bool CanPickFiles() const { return true; }
};

}  // namespace velmora::platform
