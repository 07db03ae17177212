#include "core/app/clipboard_ops.h"

namespace velmora {

ClipboardOps::ClipboardOps(AppContext& ctx) : ctx_(ctx) {}

Status ClipboardOps::CopyToClipboard(const std::string& text) { return ctx_.desktop.clipboard.SetText(text); }

std::string ClipboardOps::ReadClipboard() { return ctx_.desktop.clipboard.GetText().value_or(std::string()); }

}  // namespace velmora
