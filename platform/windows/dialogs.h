#pragma once
// The file and folder dialogs of Windows (IFileOpenDialog, IFileSaveDialog) and its message
// box, owned by the panel window so that they stand above it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ports/dialogs.h"

namespace velmora::windows_platform {

// Thread contract: as platform::Dialogs (the host's worker threads; each call blocks until
// the user has answered). Each call runs COM in an apartment of its own thread.
class WindowsDialogs final : public platform::Dialogs {
 public:
  // `owner` answers the window the dialogs belong to (the panel; nullptr: none).
  explicit WindowsDialogs(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  Result<std::string> PickFolder(const std::string& title) override;
  Result<std::string> PickFile(const std::string& title, const std::vector<platform::FileFilter>& filters) override;
  Result<platform::SaveTarget> SaveFile(const std::string& title, const std::string& suggestedName,
                                        const std::vector<platform::FileFilter>& filters) override;

 private:
  std::function<HWND()> owner_;
};

// The filters as the dialogs take them: each label with its patterns ("*.sh;*.py"); patterns
// that name a type of file ("application/x-executable") have no meaning on Windows and are
// left out, and a choice left with none is dropped.
std::vector<std::pair<std::wstring, std::wstring>> DialogFilters(const std::vector<platform::FileFilter>& filters);

// Shows `text` in a message box titled `caption` above every window and waits until it is
// closed.
void ShowMessageBox(const std::string& caption, const std::string& text);

}  // namespace velmora::windows_platform
