/*
 * Builds the question and turns the pressed button into a choice; the text explains Yes, No and
 * Cancel, so it must change together with the switch that maps them.
 */
#include "host/win32/runtime_missing.h"

#include <windows.h>

#include "core/base/windows_text.h"

namespace velmora::host::win32 {

std::string RuntimeMissingText(const std::string& reason) {
  return "Для окна панели Velmora нужен компонент Microsoft Edge WebView2 Runtime, а на этом компьютере его нет (" +
         reason +
         ").\n\n"
         "Да — открыть ту же панель в браузере по умолчанию (пока программа работает, панель доступна по адресу "
         "на этом компьютере).\n"
         "Нет — открыть страницу загрузки WebView2 Runtime (" +
         std::string(kRuntimeDownloadPage) +
         "); после установки запустите Velmora снова.\n"
         "Отмена — выйти.";
}

RuntimeChoice AskWithoutRuntime(const std::string& reason) {
  const std::wstring text = windows::Widen(RuntimeMissingText(reason));
  // The box has no owner window, so the topmost and foreground flags bring it to the front.
  switch (::MessageBoxW(nullptr, text.c_str(), L"Velmora",
                        MB_YESNOCANCEL | MB_ICONWARNING | MB_TOPMOST | MB_SETFOREGROUND)) {
    case IDYES: return RuntimeChoice::Browser;
    case IDNO: return RuntimeChoice::Download;
    // Cancel, a closed box and a failed call (0) all end here.
    default: return RuntimeChoice::Quit;
  }
}

}  // namespace velmora::host::win32
