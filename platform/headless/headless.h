#pragma once
// The desktop of browser mode, where no native window or desktop session is assumed: dialogs
// answer "cancelled" (a save can be turned into a download instead), the panel window is
// invisible and only remembers whether it was shown, so the panel's states still work, and
// the clipboard and the autostart entry live in memory for the run.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/ports/desktop.h"

namespace velmora::platform {

class HeadlessDialogs final : public Dialogs {
 public:
  // Where a file to save goes: given the suggested name, a target the page can fetch.
  using SaveHandler = std::function<Result<SaveTarget>(const std::string& suggestedName)>;

  // Without a handler every save is cancelled.
  explicit HeadlessDialogs(SaveHandler save = {}) : save_(std::move(save)) {}

  Result<std::string> PickFolder(const std::string& title) override;
  Result<std::string> PickFile(const std::string& title, const std::vector<FileFilter>& filters) override;
  Result<SaveTarget> SaveFile(const std::string& title, const std::string& suggestedName,
                              const std::vector<FileFilter>& filters) override;
  [[nodiscard]] bool CanPickFiles() const override { return false; }

 private:
  SaveHandler save_;
};

// One monitor of 1920 × 1080 whose work area is the whole screen.
class HeadlessMonitors final : public Monitors {
 public:
  std::vector<Monitor> EnumMonitors() override;
  Rect WorkArea() override;
};

class HeadlessClipboard final : public Clipboard {
 public:
  Status SetText(const std::string& text) override;
  // Kept until `keepFor` has passed; the next read after that finds the clipboard empty.
  Status SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) override;
  Result<std::string> GetText() override;
  Status SetFileCopy(const std::string& path) override;

 private:
  std::mutex mu_;
  std::string text_;                                   // guarded by mu_
  std::optional<std::chrono::steady_clock::time_point> secretUntil_;  // guarded by mu_
};

// Nothing can be opened or started: every request fails with a message that says so.
class HeadlessShell final : public Shell {
 public:
  Status Open(const std::string& target) override;
  Status Start(const std::string& program, const std::vector<std::string>& args) override;
};

class HeadlessAutostart final : public Autostart {
 public:
  Status Set(bool on) override;
  bool IsOn() override;

 private:
  std::mutex mu_;
  bool on_ = false;
};

class HeadlessWindow final : public PanelWindow {
 public:
  void ApplyToolWindowStyle() override {}
  unsigned Dpi() override { return 96; }
  void SetBoundsTopmost(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void ShowNoActivate() override;
  void Hide() override;
  bool IsVisible() override;

 private:
  std::mutex mu_;
  bool visible_ = false;
};

// Finds its invisible window at once, under any title.
class HeadlessWindowFinder final : public WindowFinder {
 public:
  std::unique_ptr<PanelWindow> Find(std::string_view title) override;
};

// No desktop folder: "copy to the desktop" fails with a message that says so.
class HeadlessUserFolders final : public UserFolders {
 public:
  Result<std::string> DesktopFolder() override;
};

// All of the above, as one desktop; `folders`, when given, answers in place of
// HeadlessUserFolders and must outlive this object.
class HeadlessDesktop {
 public:
  explicit HeadlessDesktop(HeadlessDialogs::SaveHandler save = {}, UserFolders* folders = nullptr)
      : dialogs_(std::move(save)), folders_(folders) {}
  Desktop desktop() {
    return {dialogs_, monitors_, clipboard_, shell_, autostart_, windows_, folders_ ? *folders_ : ownFolders_};
  }

 private:
  HeadlessDialogs dialogs_;
  HeadlessMonitors monitors_;
  HeadlessClipboard clipboard_;
  HeadlessShell shell_;
  HeadlessAutostart autostart_;
  HeadlessWindowFinder windows_;
  HeadlessUserFolders ownFolders_;
  UserFolders* folders_;
};

}  // namespace velmora::platform
