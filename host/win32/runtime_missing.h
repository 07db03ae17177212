#pragma once
// What the panel does on a Windows without the WebView2 runtime: it says what is missing and
// lets the user open the same panel in the default browser instead (browser mode), or the
// runtime's download page.

#include <string>

namespace velmora::host::win32 {

// The runtime's official download page.
inline constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

enum class RuntimeChoice { Browser, Download, Quit };

// The text of the box, with the reason the runtime was not found.
std::string RuntimeMissingText(const std::string& reason);

// Shows the box (caption "Velmora": Да — the panel in the browser, Нет — the download page,
// Отмена — quit) and waits for the answer. GUI thread.
RuntimeChoice AskWithoutRuntime(const std::string& reason);

}  // namespace velmora::host::win32
