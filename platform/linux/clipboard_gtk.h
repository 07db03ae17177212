#pragma once
// The desktop's clipboard through GTK: text, and one file offered the way the file managers
// copy a file (text/uri-list and x-special/gnome-copied-files with "copy"), so that pasting in
// a folder makes a copy.

#include <chrono>
#include <string>
#include <thread>

#include "core/ports/clipboard.h"

namespace velmora::linux_platform {

// Thread contract: build it on the GTK main thread, after GTK has been initialised; that is
// the only thread that touches GTK. A call made on that thread runs at once. A call from any
// other thread is queued to the main loop and the caller waits for its answer, at most
// `wait`: in a process whose main loop is not running (or is stuck) the call then fails with
// "буфер обмена не отвечает" instead of blocking for ever; the queued work may still run
// later, when a loop runs.
class ClipboardGtk final : public platform::Clipboard {
 public:
  explicit ClipboardGtk(std::chrono::milliseconds wait = std::chrono::seconds(5));

  // "текст с символом NUL нельзя поместить в буфер обмена" for a text holding NUL.
  Status SetText(const std::string& text) override;
  // Offered as text and with the password hint; taken off by the main loop after `keepFor`
  // while this offer is still the clipboard's content.
  Status SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) override;
  // "" when the clipboard holds no text (an image, a file) or no one owns it.
  Result<std::string> GetText() override;
  // The file's full path; it is offered, not read, so it need not exist yet.
  Status SetFileCopy(const std::string& path) override;

 private:
  const std::thread::id mainThread_;
  const std::chrono::milliseconds wait_;
};

}  // namespace velmora::linux_platform
