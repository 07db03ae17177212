#pragma once
// The system clipboard: text, a secret text that does not stay, and one file to paste as a
// copy in the file manager.

#include <chrono>
#include <string>

#include "core/base/result.h"

namespace velmora::platform {

// Thread contract: every method may be called from any thread; each takes and releases the
// clipboard itself and may wait about half a second for another program that holds it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's content with the text; "буфер обмена занят другим приложением"
  // when the clipboard stays busy.
  virtual Status SetText(const std::string& text) = 0;
  // Replaces the clipboard's content with the text marked as a secret, so that clipboard
  // managers keep it out of their history (the "x-kde-passwordManagerHint: secret" that
  // password managers use), and takes it off the clipboard after `keepFor` unless something
  // else has been copied meanwhile. Errors as SetText.
  virtual Status SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) = 0;
  // The clipboard's text; "" when it holds none.
  virtual Result<std::string> GetText() = 0;
  // Replaces the clipboard's content with one file (full path), marked to be copied.
  virtual Status SetFileCopy(const std::string& path) = 0;
};

}  // namespace velmora::platform
