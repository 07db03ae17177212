/*
 * Forwards the page's clipboard calls to the desktop clipboard; copies return its status, while a
 * failed read becomes an empty string, indistinguishable from an empty clipboard.
 */
#include "core/app/clipboard_ops.h"

namespace velmora {

ClipboardOps::ClipboardOps(AppContext& ctx, std::chrono::milliseconds secretKeep)
    : ctx_(ctx), secretKeep_(secretKeep) {}

Status ClipboardOps::CopyToClipboard(const std::string& text) { return ctx_.desktop.clipboard.SetText(text); }

Status ClipboardOps::CopySecretToClipboard(const std::string& text) {
  return ctx_.desktop.clipboard.SetSecretText(text, secretKeep_);
}

std::string ClipboardOps::ReadClipboard() { return ctx_.desktop.clipboard.GetText().value_or(std::string()); }

}  // namespace velmora
