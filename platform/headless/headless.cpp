/*
 * Answers desktop requests without touching a real desktop. A picker succeeds with an empty
 * result, while a request that cannot be met at all returns an error. What can be set and read
 * back sits in members under each object's own mutex, so it is lost with the object.
 */
#include "platform/headless/headless.h"

#include <utility>

#include "core/base/text.h"

namespace velmora::platform {

Result<std::string> HeadlessDialogs::PickFolder(const std::string&) { return std::string(); }

Result<std::string> HeadlessDialogs::PickFile(const std::string&, const std::vector<FileFilter>&) {
  return std::string();
}

Result<SaveTarget> HeadlessDialogs::SaveFile(const std::string&, const std::string& suggestedName,
                                             const std::vector<FileFilter>&) {
  // An empty target means cancelled; with a handler, its result or error is passed on unchanged.
  if (!save_) return SaveTarget{};
  return save_(suggestedName);
}

std::vector<Monitor> HeadlessMonitors::EnumMonitors() {
  return {Monitor{"headless", "Монитор 1 — 1920×1080 (основной)", true, WorkArea(), {0, 0, 1920, 1080}}};
}

Rect HeadlessMonitors::WorkArea() { return {0, 0, 1920, 1080}; }

Status HeadlessClipboard::SetText(const std::string& text) {
  std::lock_guard lock(mu_);
  text_ = text;
  // Drops the deadline of an earlier secret, which would otherwise erase this text too: a secret
  // kept for 30 s, replaced after 10 s by plain text, must not empty a read at 40 s.
  secretUntil_.reset();
  return Ok();
}

Status HeadlessClipboard::SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) {
  std::lock_guard lock(mu_);
  text_ = text;
  secretUntil_ = std::chrono::steady_clock::now() + keepFor;
  return Ok();
}

Result<std::string> HeadlessClipboard::GetText() {
  std::lock_guard lock(mu_);
  // No timer runs; the read itself applies the deadline. With a keepFor of 0 the next read already
  // finds nothing.
  if (secretUntil_ && std::chrono::steady_clock::now() >= *secretUntil_) {
    text_.clear();
    secretUntil_.reset();
  }
  return text_;
}

Status HeadlessClipboard::SetFileCopy(const std::string&) {
  return Fail("буфер обмена недоступен в браузерном режиме");
}

Status HeadlessShell::Open(const std::string& target) {
  return Fail("не удалось открыть " + Quote(target) + ": недоступно в браузерном режиме");
}

Status HeadlessShell::Start(const std::string& program, const std::vector<std::string>&) {
  return Fail("не удалось открыть " + Quote(program) + ": недоступно в браузерном режиме");
}

Result<std::string> HeadlessUserFolders::DesktopFolder() {
  return Fail("рабочий стол недоступен в браузерном режиме");
}

Status HeadlessAutostart::Set(bool on) {
  std::lock_guard lock(mu_);
  on_ = on;
  return Ok();
}

bool HeadlessAutostart::IsOn() {
  std::lock_guard lock(mu_);
  return on_;
}

void HeadlessWindow::ShowNoActivate() {
  std::lock_guard lock(mu_);
  visible_ = true;
}

void HeadlessWindow::Hide() {
  std::lock_guard lock(mu_);
  visible_ = false;
}

bool HeadlessWindow::IsVisible() {
  std::lock_guard lock(mu_);
  return visible_;
}

// Each call makes a new window that starts hidden, so shown state is not shared between two finds.
std::unique_ptr<PanelWindow> HeadlessWindowFinder::Find(std::string_view) {
  return std::make_unique<HeadlessWindow>();
}

}  // namespace velmora::platform
