#pragma once
// The entry sequence: brings the modules up in their fixed order, runs the program and takes
// everything down again. Only a failure of the data folder or the store ends start-up; every
// other failure is logged and start-up goes on with a fallback.

#include <memory>
#include <optional>

#include "core/base/clock.h"
#include "core/calendar/calendar.h"
#include "core/config/config.h"
#include "core/paths/paths.h"
#include "core/store/store.h"
#include "core/store/vault.h"
#include "host/command_line.h"
#include "platform/data_folder_lock.h"

namespace velmora::host {

// What start-up has built so far. The steps run in the order they are declared, each on
// what the steps before it left here.
//
// Thread contract: used by the main thread only.
class Startup {
 public:
  Startup(Options options, paths::Environment env);
  ~Startup();
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

  enum class FolderState { Ready, Failed, Busy };
  // Chooses the data folder, creates it and takes its lock, then prepares it (the carry-over
  // of older data included): nothing in the folder is read or written before the lock is
  // held, and it is held until this object goes. On failure logs, to the standard error
  // stream as no log file is open yet, "каталог данных: ..." and returns Failed, or, when
  // another running program holds the folder, the text saying so (kept in refusal()) and
  // returns Busy. A lock that cannot be taken for another reason is logged and start-up goes
  // on without it.
  [[nodiscard]] FolderState PrepareDataFolder();
  // Why the data folder was refused (Busy), for the user.
  [[nodiscard]] const std::string& refusal() const { return refusal_; }
  // Opens the log file and logs "запуск Velmora"; when the file cannot be opened, log lines
  // keep going to the standard error stream and nothing is said about it.
  void OpenLog();
  // Loads config.json; a failure is logged and the defaults it returned are used.
  void LoadConfig();
  // The data, in this order: the store, the legacy rules' conversion, the legacy data's
  // import and the calendar (the steps below). False when the store does not open.
  [[nodiscard]] bool OpenData();
  // Takes down what start-up brought up, last first: closes the store.
  void Shutdown();

  [[nodiscard]] const paths::Paths& paths() const { return *paths_; }
  // The environment as it was read at start.
  [[nodiscard]] const paths::Environment& environment() const { return env_; }
  [[nodiscard]] config::Config& config() { return config_; }
  [[nodiscard]] Store& store() { return *store_; }
  // Valid once OpenData has run.
  [[nodiscard]] Calendar& calendar() { return *calendar_; }
  [[nodiscard]] const Clock& clock() const { return clock_; }

 private:
  // Opens panel.db and requisites.db with their migrations, the vault's passwords kept under
  // the user's key (Secret Service, or a private key file; on Windows a key file protected
  // for the user by DPAPI). On failure logs "panel.db: ..."
  // and returns false.
  [[nodiscard]] bool OpenStore();
  // Converts legacy rules into tracks, once per database; a failure is logged and the
  // conversion is tried again at the next start.
  void MigrateRules();
  // Carries the configuration's seed lists and an old notepad text into the store, once.
  void ImportLegacyData();
  // Loads the production calendar file, seeding it when missing; on failure logs and goes on
  // with a calendar that counts Monday to Friday for years without data.
  void LoadCalendar();

  Options options_;
  paths::Environment env_;
  std::optional<paths::Paths> paths_;
  std::unique_ptr<platform::DataFolderLock> folderLock_;  // released after the store closes
  std::string refusal_;
  config::Config config_;
  SystemClock clock_;
  std::unique_ptr<VaultKeySource> vaultKeys_;  // outlives the store that uses it
  std::unique_ptr<Store> store_;
  std::unique_ptr<Calendar> calendar_;
};

// Runs the program with the options: start-up, the run (browser mode with --serve),
// shutdown. Returns the process's exit code: 0 after a normal end, 1 when start-up could
// not go on.
int Run(const Options& options, const paths::Environment& env);

// The program: reads the command line, prints the version or the usage when asked, else
// runs. An unknown option prints the usage to the standard error stream and gives 2.
int Main(int argc, const char* const* argv);

}  // namespace velmora::host
