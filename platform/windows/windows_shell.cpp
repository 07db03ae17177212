/*
 * Turns open and start requests into ShellExecuteW calls. Start and StartHidden first have
 * LaunchFor settle the program path and the parameter string, and differ only in the show mode;
 * Open passes its target without parameters. Strings with a NUL are refused before anything
 * reaches shellExecute, the one place that calls the shell and turns its code into a Status.
 */
#include "platform/windows/windows_shell.h"

#include <windows.h>
// (after windows.h, which they need)
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>
#include <filesystem>

#include "core/base/text.h"
#include "core/base/windows_text.h"
#include "platform/windows/command_line.h"

namespace velmora::windows_platform {

namespace {

std::wstring systemFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
  // A buffer too small makes the call return the size needed, which is above MAX_PATH, with no
  // path to use; 0 means failure.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : L"C:\\Windows\\System32";
}

bool sameAscii(std::string_view a, std::string_view b) { return ToLowerUtf8(a) == ToLowerUtf8(b); }

bool isBatchFile(const std::string& path) {
  const std::string ext = ToLowerUtf8(windows::Narrow(std::filesystem::path(windows::Widen(path)).extension().wstring()));
  return ext == ".bat" || ext == ".cmd";
}

Status shellExecute(const std::wstring& file, const std::wstring& parameters, int show, const std::string& shown) {
  // Some handlers the shell calls are COM objects, which want an apartment on this thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                                           nullptr, show);
  // Only a successful CoInitializeEx, S_FALSE included, is to be balanced; a thread already in
  // another apartment mode gives an error and is left as it was.
  if (SUCCEEDED(com)) ::CoUninitialize();
  const auto code = reinterpret_cast<std::intptr_t>(result);
  // ShellExecuteW's result is no real handle: values above 32 mean success, the rest are error
  // codes.
  if (code > 32) return Ok();
  return Fail("не удалось открыть " + Quote(shown) + " (код " + std::to_string(code) + ")");
}

Status refuseNul(const std::string& text) {
  // The strings go on as c_str(), which ends at the first NUL, so the shell would get less than
  // was asked for.
  if (text.find('\0') != std::string::npos) return Fail("не удалось открыть " + Quote(text) + ": нулевой символ");
  return Ok();
}

}  // namespace

Result<Launch> LaunchFor(const std::string& program, const std::vector<std::string>& args) {
  VELMORA_TRY(refuseNul(program));
  for (const std::string& arg : args) VELMORA_TRY(refuseNul(arg));
  if (sameAscii(program, "cmd.exe")) {
    const std::wstring cmd = systemFolder() + L"\\cmd.exe";
    // For example {"/c", "a.BAT", "x"} gives BatchParameters("a.BAT", {"x"}); "/c" itself is not
    // handed on, and other argument lists fall to JoinArguments.
    if (args.size() >= 2 && sameAscii(args[0], "/c") && isBatchFile(args[1])) {
      auto parameters = BatchParameters(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
      if (!parameters) return Fail(parameters.error());
      return Launch{cmd, std::move(*parameters)};
    }
    return Launch{cmd, JoinArguments(args)};
  }
  // The shell would start a batch file given as the program through cmd.exe with the
  // parameters as they are, where cmd reads & | % in the arguments as its own.
  if (isBatchFile(program)) {
    auto parameters = BatchParameters(program, args);
    if (!parameters) return Fail(parameters.error());
    return Launch{systemFolder() + L"\\cmd.exe", std::move(*parameters)};
  }
  if (sameAscii(program, "powershell.exe"))
    return Launch{systemFolder() + L"\\WindowsPowerShell\\v1.0\\powershell.exe", JoinArguments(args)};
  // A full path such as D:\x\cmd.exe comes here too, since only the bare names match above.
  return Launch{windows::Widen(program), JoinArguments(args)};
}

Status WindowsShell::Open(const std::string& target) {
  VELMORA_TRY(refuseNul(target));
  if (target.empty()) return Fail("не удалось открыть \"\": пустой путь");
  return shellExecute(windows::Widen(target), L"", SW_SHOWNORMAL, target);
}

Status WindowsShell::Start(const std::string& program, const std::vector<std::string>& args) {
  auto launch = LaunchFor(program, args);
  if (!launch) return Fail(launch.error());
  return shellExecute(launch->program, launch->parameters, SW_SHOWNORMAL, program);
}

Status WindowsShell::StartHidden(const std::string& program, const std::vector<std::string>& args) {
  auto launch = LaunchFor(program, args);
  if (!launch) return Fail(launch.error());
  return shellExecute(launch->program, launch->parameters, SW_HIDE, program);
}

}  // namespace velmora::windows_platform
