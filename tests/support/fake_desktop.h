#pragma once
// Desktop services for tests: each records what the core asked of it and answers as the test
// sets it up. The panel window's record outlives the window itself (the App owns the window),
// so a test keeps the shared FakeWindowLog and reads it at any time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/desktop.h"

namespace velmora::testing {

class FakeDialogs final : public platform::Dialogs {
 public:
  struct SaveRequest {
    std::string title;
    std::string suggestedName;
    std::vector<platform::FileFilter> filters;
  };

  Result<std::string> PickFolder(const std::string&) override { return pickAnswer(); }
  Result<std::string> PickFile(const std::string&, const std::vector<platform::FileFilter>& filters) override {
    {
      std::lock_guard lock(mu);
      fileFilters.push_back(filters);
    }
    return pickAnswer();
  }
  Result<platform::SaveTarget> SaveFile(const std::string& title, const std::string& suggestedName,
                                        const std::vector<platform::FileFilter>& filters) override {
    std::lock_guard lock(mu);
    saves.push_back({title, suggestedName, filters});
    if (saveError) return Fail(*saveError);
    return saveTarget;
  }
  [[nodiscard]] bool CanPickFiles() const override { return canPick; }

  std::mutex mu;
  bool canPick = true;                  // false: no open dialog exists (browser mode)
  std::string pickPath;                 // the answer of the pickers ("" = cancelled)
  platform::SaveTarget saveTarget;      // the answer of the save dialog (empty path = cancelled)
  std::optional<std::string> saveError;  // set: the save dialog fails with this text
  std::vector<SaveRequest> saves;
  std::vector<std::vector<platform::FileFilter>> fileFilters;  // of each file picker shown

 private:
  Result<std::string> pickAnswer() {
    std::lock_guard lock(mu);
    return pickPath;
  }
};

class FakeMonitors final : public platform::Monitors {
 public:
  std::vector<platform::Monitor> EnumMonitors() override {
    std::lock_guard lock(mu);
    return monitors;
  }
  platform::Rect WorkArea() override {
    std::lock_guard lock(mu);
    return workArea;
  }
  void Set(std::vector<platform::Monitor> list) {
    std::lock_guard lock(mu);
    monitors = std::move(list);
  }

  std::mutex mu;
  std::vector<platform::Monitor> monitors{{"primary", "Монитор 1", true, {0, 0, 1920, 1040}, {0, 0, 1920, 1080}}};
  platform::Rect workArea{0, 0, 1920, 1080};
};

class FakeClipboard final : public platform::Clipboard {
 public:
  Status SetText(const std::string& t) override {
    std::lock_guard lock(mu);
    if (error) return Fail(*error);
    text = t;
    secretFor.reset();
    return Ok();
  }
  Status SetSecretText(const std::string& t, std::chrono::milliseconds keepFor) override {
    std::lock_guard lock(mu);
    if (error) return Fail(*error);
    text = t;
    secretFor = keepFor;
    return Ok();
  }
  Result<std::string> GetText() override {
    std::lock_guard lock(mu);
    if (error) return Fail(*error);
    return text;
  }
  Status SetFileCopy(const std::string& path) override {
    std::lock_guard lock(mu);
    if (error) return Fail(*error);
    file = path;
    return Ok();
  }

  std::mutex mu;
  std::string text;
  std::optional<std::chrono::milliseconds> secretFor;  // set: the text was copied as a secret
  std::string file;
  std::optional<std::string> error;  // set: every call fails with this text
};

class FakeShell final : public platform::Shell {
 public:
  Status Open(const std::string& target) override {
    std::lock_guard lock(mu);
    opened.push_back(target);
    if (error) return Fail(*error);
    return Ok();
  }
  Status Start(const std::string& program, const std::vector<std::string>& args) override {
    return record(program, args, false);
  }
  Status StartHidden(const std::string& program, const std::vector<std::string>& args) override {
    return record(program, args, true);
  }

  struct Started {
    std::string program;
    std::vector<std::string> args;
    bool hidden = false;
  };
  std::mutex mu;
  std::vector<std::string> opened;
  std::vector<Started> started;
  std::optional<std::string> error;

 private:
  Status record(const std::string& program, const std::vector<std::string>& args, bool hidden) {
    std::lock_guard lock(mu);
    started.push_back({program, args, hidden});
    if (error) return Fail(*error);
    return Ok();
  }
};

class FakeAutostart final : public platform::Autostart {
 public:
  Status Set(bool o) override {
    std::lock_guard lock(mu);
    if (error) return Fail(*error);
    on = o;
    return Ok();
  }
  bool IsOn() override {
    std::lock_guard lock(mu);
    return on;
  }

  std::mutex mu;
  bool on = false;
  std::optional<std::string> error;
};

// What was done to the fake panel window.
struct FakeWindowLog {
  struct Placed {
    std::int32_t x, y, w, h;
    friend bool operator==(const Placed&, const Placed&) = default;
  };

  std::mutex mu;
  unsigned dpi = 96;
  bool visible = false;
  bool toolStyle = false;
  int shows = 0;
  int hides = 0;
  std::vector<Placed> placements;

  [[nodiscard]] std::optional<Placed> last() {
    std::lock_guard lock(mu);
    if (placements.empty()) return std::nullopt;
    return placements.back();
  }
  [[nodiscard]] std::size_t count() {
    std::lock_guard lock(mu);
    return placements.size();
  }
  [[nodiscard]] bool isVisible() {
    std::lock_guard lock(mu);
    return visible;
  }
};

class FakeWindow final : public platform::PanelWindow {
 public:
  explicit FakeWindow(std::shared_ptr<FakeWindowLog> log) : log_(std::move(log)) {}
  void ApplyToolWindowStyle() override {
    std::lock_guard lock(log_->mu);
    log_->toolStyle = true;
  }
  unsigned Dpi() override {
    std::lock_guard lock(log_->mu);
    return log_->dpi;
  }
  void SetBoundsTopmost(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
    std::lock_guard lock(log_->mu);
    log_->placements.push_back({x, y, w, h});
  }
  void ShowNoActivate() override {
    std::lock_guard lock(log_->mu);
    log_->visible = true;
    ++log_->shows;
  }
  void Hide() override {
    std::lock_guard lock(log_->mu);
    log_->visible = false;
    ++log_->hides;
  }
  bool IsVisible() override {
    std::lock_guard lock(log_->mu);
    return log_->visible;
  }

 private:
  std::shared_ptr<FakeWindowLog> log_;
};

// Finds the window once `appeared` is set (from the start by default).
class FakeWindowFinder final : public platform::WindowFinder {
 public:
  std::unique_ptr<platform::PanelWindow> Find(std::string_view title) override {
    std::lock_guard lock(mu);
    ++lookups;
    lastTitle = std::string(title);
    if (!appeared) return nullptr;
    return std::make_unique<FakeWindow>(log);
  }

  std::mutex mu;
  bool appeared = true;
  int lookups = 0;
  std::string lastTitle;
  std::shared_ptr<FakeWindowLog> log = std::make_shared<FakeWindowLog>();
};

// Names the desktop folder the test sets (the folder need not exist), or fails.
class FakeUserFolders final : public platform::UserFolders {
 public:
  Result<std::string> DesktopFolder() override {
    std::lock_guard lock(mu);
    if (error) return Fail(*error);
    return desktop;
  }

  std::mutex mu;
  std::string desktop;
  std::optional<std::string> error;  // set: DesktopFolder fails with this text
};

struct FakeDesktop {
  FakeDialogs dialogs;
  FakeMonitors monitors;
  FakeClipboard clipboard;
  FakeShell shell;
  FakeAutostart autostart;
  FakeWindowFinder windows;
  FakeUserFolders folders;

  platform::Desktop desktop() { return {dialogs, monitors, clipboard, shell, autostart, windows, folders}; }
};

}  // namespace velmora::testing
