#pragma once
// The clipboard as the page uses it directly: its own copy and paste, requisites and
// passwords.

#include <string>

#include "core/app/context.h"

namespace velmora {

// Thread contract: bound calls on any thread; a busy clipboard may hold a call for about half
// a second.
class ClipboardOps {
 public:
  explicit ClipboardOps(AppContext& ctx);

  // Puts the text on the clipboard; the clipboard's error as it is.
  Status CopyToClipboard(const std::string& text);
  // The clipboard's text; "" when it holds none or cannot be read.
  std::string ReadClipboard();

 private:
  AppContext& ctx_;
};

}  // namespace velmora
