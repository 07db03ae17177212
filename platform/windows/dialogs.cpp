/*
 * Shows the system's open and save dialogs and a message box, blocking the caller until the user
 * answers. The picking methods follow one path: enter a COM apartment, create the dialog with its
 * options, apply filters where the method takes them, then show it over the owner window and turn
 * the chosen item into a path. A cancelled dialog comes back as a success with an empty path, so
 * callers must test for that apart from errors.
 */
#include "platform/windows/dialogs.h"

#include <objbase.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "core/base/text.h"
#include "core/base/windows_text.h"

namespace velmora::windows_platform {

using Microsoft::WRL::ComPtr;

namespace {

// COM for the length of one dialog on the calling worker thread.
class ComApartment {
 public:
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  // Only a successful CoInitializeEx, which includes S_FALSE for a thread already initialised the
  // same way, may be balanced. If the thread already runs another apartment model the call fails,
  // and uninitialising would take away a reference that belongs to someone else.
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

std::string failure(const char* what, HRESULT hr) {
  return std::string("диалог не открылся: ") + what + ": " + windows::ErrorText(static_cast<DWORD>(hr));
}

Status applyFilters(IFileDialog& dialog, const std::vector<platform::FileFilter>& filters) {
  const auto pairs = DialogFilters(filters);
  if (pairs.empty()) return Ok();
  std::vector<COMDLG_FILTERSPEC> specs;
  // The specs only point into the strings of pairs, so pairs must stay alive and unchanged until
  // SetFileTypes has returned.
  for (const auto& [label, pattern] : pairs) specs.push_back({label.c_str(), pattern.c_str()});
  if (HRESULT hr = dialog.SetFileTypes(static_cast<UINT>(specs.size()), specs.data()); FAILED(hr))
    return Fail(failure("типы файлов", hr));
  dialog.SetFileTypeIndex(1);  // the first choice preselected (counted from 1)
  return Ok();
}

// Runs the dialog; the chosen item's file-system path, "" when the user cancelled.
Result<std::string> runDialog(IFileDialog& dialog, HWND owner, const std::string& title) {
  const std::wstring caption = windows::Widen(title);
  dialog.SetTitle(caption.c_str());
  const HRESULT shown = dialog.Show(owner);
  // Cancelling arrives as a failure code, so it has to be told apart before the general FAILED
  // check below.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::string();
  if (FAILED(shown)) return Fail(failure("показ", shown));
  ComPtr<IShellItem> item;
  if (HRESULT hr = dialog.GetResult(&item); FAILED(hr)) return Fail(failure("выбор", hr));
  PWSTR path = nullptr;
  // Fails for shell items that have no file-system path, such as virtual folders. On success the
  // string belongs to this function and is freed once it has been converted.
  if (HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path); FAILED(hr))
    return Fail("выбранное место не является папкой или файлом на диске");
  std::string chosen = windows::Narrow(path);
  ::CoTaskMemFree(path);
  return chosen;
}

// The dialog with `options` added to its own; only places on disk are offered.
template <typename Dialog>
Result<ComPtr<Dialog>> makeDialog(REFCLSID id, FILEOPENDIALOGOPTIONS options) {
  ComPtr<Dialog> dialog;
  if (HRESULT hr = ::CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)); FAILED(hr))
    return Fail(failure("создание", hr));
  // SetOptions replaces the whole set, so the dialog's defaults are read first and the new flags
  // added to them.
  FILEOPENDIALOGOPTIONS own = 0;
  dialog->GetOptions(&own);
  dialog->SetOptions(own | options | FOS_FORCEFILESYSTEM);
  return dialog;
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> DialogFilters(const std::vector<platform::FileFilter>& filters) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const platform::FileFilter& filter : filters) {
    std::string patterns;
    std::size_t start = 0;
    // Walks the list between semicolons: "*.sh; application/x-executable;*.py" comes out as
    // "*.sh;*.py". With <= an empty text still gets one pass, which finds an empty pattern and
    // skips it; start then becomes 1 and the loop ends.
    while (start <= filter.pattern.size()) {
      std::size_t end = filter.pattern.find(';', start);
      if (end == std::string::npos) end = filter.pattern.size();
      const std::string pattern = Trim(std::string_view(filter.pattern).substr(start, end - start));
      start = end + 1;
      if (pattern.empty() || pattern.find('/') != std::string::npos) continue;
      if (!patterns.empty()) patterns += ';';
      patterns += pattern;
    }
    if (!patterns.empty()) out.emplace_back(windows::Widen(filter.label), windows::Widen(patterns));
  }
  return out;
}

Result<std::string> WindowsDialogs::PickFolder(const std::string& title) {
  // Declared before the dialog so that it is destroyed after it: the COM pointer must be released
  // while the apartment still exists. The same order holds in the other picking methods.
  ComApartment com;
  auto dialog = makeDialog<IFileOpenDialog>(CLSID_FileOpenDialog, FOS_PICKFOLDERS);
  if (!dialog) return Fail(dialog.error());
  return runDialog(*dialog->Get(), owner_(), title);
}

Result<std::string> WindowsDialogs::PickFile(const std::string& title,
                                             const std::vector<platform::FileFilter>& filters) {
  ComApartment com;
  auto dialog = makeDialog<IFileOpenDialog>(CLSID_FileOpenDialog, FOS_FILEMUSTEXIST);
  if (!dialog) return Fail(dialog.error());
  if (auto applied = applyFilters(*dialog->Get(), filters); !applied) return Fail(applied.error());
  return runDialog(*dialog->Get(), owner_(), title);
}

Result<platform::SaveTarget> WindowsDialogs::SaveFile(const std::string& title, const std::string& suggestedName,
                                                      const std::vector<platform::FileFilter>& filters) {
  ComApartment com;
  auto dialog = makeDialog<IFileSaveDialog>(CLSID_FileSaveDialog, FOS_OVERWRITEPROMPT);
  if (!dialog) return Fail(dialog.error());
  if (auto applied = applyFilters(*dialog->Get(), filters); !applied) return Fail(applied.error());
  const std::wstring name = windows::Widen(suggestedName);
  if (!name.empty()) (*dialog)->SetFileName(name.c_str());
  auto chosen = runDialog(*dialog->Get(), owner_(), title);
  if (!chosen) return Fail(chosen.error());
  // Both fields get the same path. After a cancel both are empty, since runDialog reports that as
  // a success.
  return platform::SaveTarget{*chosen, *chosen};
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
  const std::wstring wideCaption = windows::Widen(caption);
  const std::wstring wideText = windows::Widen(text);
  ::MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace velmora::windows_platform
