#pragma once
// The App's dialogs (platform::Dialogs) as the desktop's file choosers.

#include "core/ports/dialogs.h"
#include "host/gtk/file_dialogs.h"

namespace velmora::gtk {

// Thread contract: as FileDialogs (calls on worker threads, CloseAll on the main thread).
class GtkDialogs final : public platform::Dialogs {
 public:
  explicit GtkDialogs(std::function<GtkWindow*()> parent) : dialogs_(std::move(parent)) {}

  Result<std::string> PickFolder(const std::string& title) override;
  Result<std::string> PickFile(const std::string& title, const std::vector<platform::FileFilter>& filters) override;
  // The path chosen is both the file to write and what the page is told.
  Result<platform::SaveTarget> SaveFile(const std::string& title, const std::string& suggestedName,
                                        const std::vector<platform::FileFilter>& filters) override;
  // See FileDialogs::CloseAll.
  void CloseAll() { dialogs_.CloseAll(); }

 private:
  FileDialogs dialogs_;
};

}  // namespace velmora::gtk
