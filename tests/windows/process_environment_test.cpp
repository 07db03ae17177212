// Where the Windows build keeps its data: "data" beside the program when it can be written,
// else %APPDATA%\Velmora.

#include "platform/windows/process_environment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "core/base/windows_text.h"
#include "core/paths/paths.h"
#include "core/paths/program_file.h"
#include "platform/windows/known_folders.h"
#include "tests/support/temp_dir.h"

namespace velmora::windows_platform {
namespace {

namespace fs = std::filesystem;
using velmora::testing::TempDir;

// Sets %APPDATA% for the test's life, then puts the old value back.
class AppDataOverride {
 public:
  explicit AppDataOverride(const std::wstring& value) : old_(EnvironmentVariable(L"APPDATA")) {
    ::SetEnvironmentVariableW(L"APPDATA", value.c_str());
  }
  ~AppDataOverride() { ::SetEnvironmentVariableW(L"APPDATA", old_.empty() ? nullptr : windows::Widen(old_).c_str()); }
  AppDataOverride(const AppDataOverride&) = delete;
  AppDataOverride& operator=(const AppDataOverride&) = delete;

 private:
  std::string old_;
};

TEST(ProcessEnvironment, NamesTheProgramsFolderAndTheRoamingFolder) {
  TempDir roaming;
  const AppDataOverride appData(roaming.path().wstring());
  const paths::Environment env = ProcessEnvironment();
  EXPECT_EQ(fs::path(windows::Widen(env.exeDir)), fs::path(windows::Widen(paths::RunningProgramFile().value())).parent_path());
  EXPECT_EQ(fs::path(windows::Widen(env.xdgDataHome)), roaming.path());
  EXPECT_EQ(windows::Widen(env.home), windows::Widen(EnvironmentVariable(L"USERPROFILE")));
}

TEST(ProcessEnvironment, DataFolderIsBesideTheProgramWhenWritableElseUnderAppData) {
  TempDir roaming;
  TempDir program;
  const AppDataOverride appData(roaming.path().wstring());
  paths::Environment env = ProcessEnvironment();

  env.exeDir = windows::Narrow(program.path().wstring());
  EXPECT_EQ(fs::path(windows::Widen(paths::Paths::Resolve(env).DataDir())), program.path() / L"data");

  // A program folder where "data" cannot be made (a file holds its name) is not writable.
  velmora::testing::WriteFile(program.path() / L"blocked", "");
  env.exeDir = windows::Narrow((program.path() / L"blocked").wstring());
  const paths::Paths resolved = paths::Paths::Resolve(env);
  EXPECT_EQ(fs::path(windows::Widen(resolved.DataDir())), roaming.path() / L"Velmora");
  // The scripts stay beside the program.
  EXPECT_EQ(fs::path(windows::Widen(resolved.ScriptsDir())), program.path() / L"blocked" / L"scripts");
}

}  // namespace
}  // namespace velmora::windows_platform
