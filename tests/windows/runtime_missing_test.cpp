// velmora.exe on a Windows without the WebView2 runtime (Wine has none): it says so in a
// message box, and on "Да" runs the same panel in browser mode, whose address it prints and
// hands to the user's browser; that address answers a call with its token.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <winhttp.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/json.h"
#include "core/base/windows_text.h"
#include "core/paths/path_text.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/desktop_support.h"

namespace velmora::windows_platform {
namespace {

using namespace std::chrono_literals;
using windows_test::PumpUntil;

// Makes a path from the build usable under Wine, where drive Z: is by default the Unix root:
// "/build/velmora.exe" becomes "Z:\build\velmora.exe". A path without a leading slash only has its
// slashes turned, and an empty one stays empty.
std::wstring windowsPath(std::string path) {
  std::wstring wide = windows::Widen(path);
  if (!wide.empty() && wide[0] == L'/') wide = L"Z:" + wide;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

// A registry value set for the test and put back afterwards.
class RegistryValue {
 public:
  // Works on the key's unnamed default value. The old text is read before the new one is written,
  // since the destructor needs it.
  RegistryValue(HKEY root, std::wstring key, std::wstring value) : root_(root), key_(std::move(key)) {
    wchar_t old[1024]{};
    DWORD size = sizeof old;
    had_ = ::RegGetValueW(root_, key_.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS;
    if (had_) old_ = old;
    ::RegSetKeyValueW(root_, key_.c_str(), nullptr, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  // Writes the old text back, or deletes the value if there was none to read. Only the value is
  // deleted; the key stays.
  ~RegistryValue() {
    if (had_)
      ::RegSetKeyValueW(root_, key_.c_str(), nullptr, REG_SZ, old_.c_str(), static_cast<DWORD>((old_.size() + 1) * sizeof(wchar_t)));
    else
      ::RegDeleteKeyValueW(root_, key_.c_str(), nullptr);
  }
  // A copy would restore the value a second time, and earlier than intended.
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

 private:
  HKEY root_;
  std::wstring key_;
  bool had_ = false;
  std::wstring old_;
};

// velmora.exe with its standard output read through a pipe.
class Program {
 public:
  // Starts the program with both output streams on the pipe. Only the write end may be inherited,
  // and this process closes its own copy after the start, so that reading ends once the program
  // has gone.
  explicit Program(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write = nullptr;
    ::CreatePipe(&read_, &write, &inherit, 0);
    ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = L"\"" + windowsPath(VELMORA_PROGRAM) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_);
    ::CloseHandle(write);
  }
  ~Program() {
    if (started_) {
      // A wait of 0 ms only asks whether the program is still running; one that has already ended
      // is left alone.
      if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 9);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
    if (reader_.joinable()) {
      ::CloseHandle(read_);
      // Destroying a std::thread that is still joinable ends the whole test program, and the
      // thread writes to members that must outlive it.
      reader_.join();
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  [[nodiscard]] bool started() const { return started_; }

  // Reads the output on a thread of its own, so that the message box can be answered.
  void StartReading() {
    reader_ = std::thread([this] {
      char buffer[512];
      DWORD got = 0;
      while (::ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        // The lock is taken after the read, not around it, so Address and Output are not held up
        // while the program prints nothing.
        std::lock_guard lock(mu_);
        output_.append(buffer, got);
      }
    });
  }
  // The first line that begins with "http://", once printed.
  std::optional<std::string> Address() {
    std::lock_guard lock(mu_);
    const auto at = output_.find("http://");
    if (at == std::string::npos) return std::nullopt;
    // Output arrives in pieces of up to 512 bytes, so an address may be cut in the middle of its
    // token. Without a line end after it, the answer is "not yet".
    const auto end = output_.find_first_of("\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    return output_.substr(at, end - at);
  }
  std::optional<DWORD> ExitWithin(std::chrono::milliseconds limit) {
    // An empty result means the program had not ended within the limit, which keeps it apart from
    // an exit code of 0.
    if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  std::string Output() {
    std::lock_guard lock(mu_);
    return output_;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HANDLE read_ = nullptr;
  std::thread reader_;
  // Guards output_, which the reading thread appends to while the test's thread searches it.
  std::mutex mu_;
  std::string output_;
};

// POSTs a call to browser mode's API with the run's token; the status and the body.
std::pair<DWORD, std::string> call(int port, const std::string& token, const std::string& body) {
  // The status stays 0 when no answer came, which no HTTP status can be confused with.
  std::pair<DWORD, std::string> result{0, {}};
  HINTERNET session = ::WinHttpOpen(L"velmora-test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = ::WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0);
  HINTERNET request = ::WinHttpOpenRequest(connection, L"POST", L"/api/call", nullptr, nullptr, nullptr, 0);
  const std::wstring headers = L"Content-Type: application/json\r\nX-Velmora-Token: " + windows::Widen(token);
  // A header length of -1 lets WinHTTP measure the zero-terminated text itself. The body is sent
  // whole with the request, so its length is given twice: as the part sent now and as the total.
  if (request && ::WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(-1L),
                                      const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                                      static_cast<DWORD>(body.size()), 0) &&
      ::WinHttpReceiveResponse(request, nullptr)) {
    DWORD status = 0;
    DWORD size = sizeof status;
    ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status, &size, nullptr);
    result.first = status;
    // The body is read in pieces until a read brings 0 bytes.
    char buffer[4096];
    DWORD got = 0;
    while (::WinHttpReadData(request, buffer, sizeof buffer, &got) && got > 0) result.second.append(buffer, got);
  }
  // Closed from the innermost handle outwards; a step that failed left a null handle, which is
  // skipped.
  if (request) ::WinHttpCloseHandle(request);
  if (connection) ::WinHttpCloseHandle(connection);
  if (session) ::WinHttpCloseHandle(session);
  return result;
}

// Follows one run from start to exit: the message box, the answer "Да", the printed address, calls
// with the right and a wrong token, the address handed to the browser, and quitting through the
// API.
TEST(RuntimeMissing, TheBoxSaysWhatIsMissingAndOffersTheSamePanelInTheBrowser) {
  testing::TempDir tmp;
  const std::string opened = tmp.file("opened.txt");
  // The "browser" writes down the address it was given (through the command of http links),
  // and Wine's own browser launcher starts nothing of the machine's.
  RegistryValue browser(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command",
                        L"C:\\windows\\system32\\cmd.exe /d /c echo %1> \"" + windows::Widen(opened) + L"\"");
  RegistryValue launcher(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"");
  ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ, L"true", sizeof L"true");

  // Declared after the folder and the registry values, so it is destroyed first: the program is
  // stopped before its settings are put back and its data folder goes away.
  Program program(L"--data-dir \"" + windows::Widen(tmp.file("data")) + L"\"");
  ASSERT_TRUE(program.started());
  program.StartReading();
  HWND box = nullptr;
  // #32770 is the window class of system dialogs, message boxes among them. The handle is kept by
  // the assignment inside the condition.
  ASSERT_TRUE(PumpUntil([&] { return (box = ::FindWindowW(L"#32770", L"Velmora")) != nullptr; }, 90s))
      << "no message box; the program said: " << program.Output();
  wchar_t text[2048]{};
  ::GetDlgItemTextW(box, 0xFFFF, text, 2048);
  const std::string shown = windows::Narrow(text);
  EXPECT_NE(shown.find("Microsoft Edge WebView2 Runtime"), std::string::npos) << shown;
  EXPECT_NE(shown.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Да — открыть ту же панель в браузере"), std::string::npos) << shown;
  EXPECT_EQ(::FindWindowW(L"VelmoraPanel", L"Velmora"), nullptr) << "a panel without its page came up";

  ::PostMessageW(box, WM_COMMAND, IDYES, 0);
  std::optional<std::string> address;
  ASSERT_TRUE(PumpUntil([&] { return (address = program.Address()).has_value(); }, 60s))
      << "browser mode printed no address: " << program.Output();
  const auto colon = address->find(':', 7);
  const auto token = address->find("?token=");
  ASSERT_NE(colon, std::string::npos);
  ASSERT_NE(token, std::string::npos);
  const int port = std::stoi(address->substr(colon + 1));
  const std::string secret = address->substr(token + 7);

  const auto [status, body] = call(port, secret, R"({"op": "GetProfiles", "args": []})");
  EXPECT_EQ(status, 200u) << body;
  auto answer = ParseJson(body);
  ASSERT_TRUE(answer) << body;
  EXPECT_EQ(answer->at("result").at("profiles").at(0).at("name"), "Основной") << body;
  // The same call with another token gets 401, so the 200 above depended on the token.
  EXPECT_EQ(call(port, "not-the-token", R"({"op": "GetProfiles", "args": []})").first, 401u);

  // The browser was given the same address.
  std::string handed;
  // The file is opened anew on each try, because it may not exist yet, or may exist and still be
  // empty while cmd has only begun writing. If it never fills, the comparison below fails.
  PumpUntil([&] {
    std::ifstream in(paths::PathFromUtf8(opened));
    std::getline(in, handed);
    return !handed.empty();
  }, 20s);
  while (!handed.empty() && (handed.back() == ' ' || handed.back() == '\r')) handed.pop_back();
  EXPECT_EQ(handed, *address);

  EXPECT_EQ(call(port, secret, R"({"op": "QuitApp", "args": []})").first, 200u);
  // One comparison covers both failures: a program still running gives an empty value, and a bad
  // exit gives a code other than 0.
  EXPECT_EQ(program.ExitWithin(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace velmora::windows_platform
