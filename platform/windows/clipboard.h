#pragma once
// The Windows clipboard: Unicode text (CF_UNICODETEXT), a secret text kept out of the
// clipboard history and cloud clipboard and taken off again after a while, and one file as a
// drop list (CF_HDROP) whose preferred drop effect is "copy".

#include "core/ports/clipboard.h"

namespace velmora::windows_platform {

// Thread contract: any thread. Each call opens the clipboard for itself, trying for about half
// a second while another program holds it, and owns it through a message-only window of the
// calling thread made for the call.
class WindowsClipboard final : public platform::Clipboard {
 public:
  Status SetText(const std::string& text) override;
  // Also marks the text with the formats Windows' clipboard history and monitors honour
  // ("ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory" = 0,
  // "CanUploadToCloudClipboard" = 0); after `keepFor` empties the clipboard unless something
  // else has been copied meanwhile.
  Status SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) override;
  Result<std::string> GetText() override;
  Status SetFileCopy(const std::string& path) override;
};

}  // namespace velmora::windows_platform
