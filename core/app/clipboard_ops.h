#pragma once
// The clipboard as the page uses it directly: its own copy and paste, requisites and
// passwords.

#include <chrono>
#include <string>

#include "core/app/context.h"

namespace velmora {

// Thread contract: bound calls on any thread; a busy clipboard may hold a call for about half
// a second.
class ClipboardOps {
 public:
  // A password copied from the vault stays on the clipboard for `secretKeep`.
  ClipboardOps(AppContext& ctx, std::chrono::milliseconds secretKeep);

  // Puts the text on the clipboard; the clipboard's error as it is.
  Status CopyToClipboard(const std::string& text);
  // Puts a password on the clipboard, hidden from clipboard histories and taken off again
  // after the keeping time unless something else was copied; the clipboard's error as it is.
  Status CopySecretToClipboard(const std::string& text);
  // The clipboard's text; "" when it holds none or cannot be read.
  std::string ReadClipboard();

 private:
  AppContext& ctx_;
  const std::chrono::milliseconds secretKeep_;
};

}  // namespace velmora
