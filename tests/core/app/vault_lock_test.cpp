// The vault's lock as the core keeps it: refused operations while locked, the unlock, the
// locks after idle time, a session lock and a stop, the back-off after wrong passwords, and
// backups that carry the wrapped key to another machine.

#include <filesystem>
#include <string>
#include <vector>

#include "core/backup/archive.h"
#include "core/base/text.h"
#include "core/store/vault_cipher.h"
#include "core/paths/path_text.h"
#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLocked = "хранилище заблокировано";

Json Entry(std::int64_t id, const std::string& resource, const std::string& password) {
  return Json{{"id", id}, {"profileId", 0}, {"resource", resource}, {"login", "officer"}, {"password", password},
              {"comment", ""}};
}

class VaultLockTest : public AppTest {
 protected:
  // A vault with two entries and the lock on, locked.
  void LockedVaultWithEntries() {
    OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "пароль-банка-1")}));
    OkCall("SaveVaultEntry", Json::array({Entry(0, "Почта", "пароль-почты-2")}));
    OkCall("SetVaultPassword", Json::array({"замок"}));
    app->vault().lockNow();
    sink.Take();
  }
  void Advance(int minutes, int seconds = 0) {
    LocalTime t = clock.Now();
    long long total = t.hour * 3600LL + t.minute * 60LL + t.second + minutes * 60LL + seconds;
    t.hour = static_cast<int>(total / 3600);
    t.minute = static_cast<int>(total / 60 % 60);
    t.second = static_cast<int>(total % 60);
    clock.Set(t);
  }
};

// Every operation that reads or writes an entry, with arguments that would otherwise succeed
// or fail for reasons of their own.
std::vector<std::pair<std::string, Json>> GuardedCalls(std::int64_t id) {
  return {{"ListVault", Json::array()},
          {"SaveVaultEntry", Json::array({Entry(0, "Новый", "x")})},
          {"SaveVaultEntry", Json::array({Entry(id, "Банк", "")})},
          {"MoveVaultEntry", Json::array({id, 1})},
          {"CopySecretToClipboard", Json::array({"пароль-банка-1"})},
          {"SetVaultPassword", Json::array({"новый"})},
          {"DeleteVaultEntry", Json::array({id})}};
}

TEST_F(VaultLockTest, WhileLockedEveryVaultOperationIsRefusedUntilUnlock) {
  LockedVaultWithEntries();
  const std::int64_t id = store->ListVault(1)->at(0).ID;
  for (const auto& [op, args] : GuardedCalls(id)) EXPECT_EQ(ErrCall(op, args), kLocked) << op;
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(store->ListVault(1)->size(), 2u) << "nothing was deleted";
  EXPECT_TRUE(fake.clipboard.text.empty());

  // What stays open: whether a lock is set, the unlock and the reset.
  EXPECT_EQ(OkCall("VaultLockEnabled"), true);
  EXPECT_EQ(ErrCall("UnlockVault", Json::array({"Замок"})), "неверный пароль");
  EXPECT_EQ(ErrCall("ListVault"), kLocked);
  OkCall("UnlockVault", Json::array({"замок"}));
  const Json entries = OkCall("ListVault");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["password"], "пароль-банка-1");
  for (const auto& [op, args] : GuardedCalls(id)) OkCall(op, args);
}

TEST_F(VaultLockTest, LockOnOffAndChangeKeepTheEntriesAndResetDropsThem) {
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "пароль-банка-1")}));
  OkCall("SetVaultPassword", Json::array({"первый"}));
  EXPECT_EQ(OkCall("ListVault")[0]["password"], "пароль-банка-1") << "the vault stays open for who set it";
  OkCall("SetVaultPassword", Json::array({"второй"}));
  app->vault().lockNow();
  EXPECT_EQ(ErrCall("UnlockVault", Json::array({"первый"})), "неверный пароль");
  OkCall("UnlockVault", Json::array({"второй"}));
  EXPECT_EQ(OkCall("ListVault")[0]["password"], "пароль-банка-1");

  app->vault().lockNow();
  EXPECT_EQ(ErrCall("DisableVaultLock", Json::array({"первый"})), "неверный пароль");
  OkCall("DisableVaultLock", Json::array({"второй"}));
  EXPECT_EQ(OkCall("VaultLockEnabled"), false);
  EXPECT_EQ(OkCall("ListVault")[0]["password"], "пароль-банка-1");

  OkCall("SetVaultPassword", Json::array({"третий"}));
  app->vault().lockNow();
  OkCall("ResetVault");  // the way out for a forgotten password
  EXPECT_EQ(OkCall("VaultLockEnabled"), false);
  EXPECT_TRUE(OkCall("ListVault").empty());
  OkCall("SaveVaultEntry", Json::array({Entry(0, "После сброса", "новый")}));
  EXPECT_EQ(OkCall("ListVault")[0]["password"], "новый");
}

TEST_F(VaultLockTest, TheVaultLocksAfterTheIdleMinutesAndEachUseRenewsThem) {
  LockedVaultWithEntries();
  OkCall("UnlockVault", Json::array({"замок"}));
  Advance(4, 59);
  OkCall("ListVault");  // renews
  Advance(4, 59);
  app->scheduler().RunPass();
  OkCall("ListVault");
  EXPECT_TRUE(sink.Take().empty());

  Advance(5);
  app->scheduler().RunPass();
  EXPECT_TRUE(store->VaultLocked()) << "the scheduler's pass wipes the key";
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"vault:changed"});
  EXPECT_EQ(ErrCall("ListVault"), kLocked);

  // Without a pass in between, the next call finds the time up itself.
  OkCall("UnlockVault", Json::array({"замок"}));
  Advance(5);
  EXPECT_EQ(ErrCall("ListVault"), kLocked);

  // The minutes come from the settings.
  config::Settings settings = app->context().settings();
  settings.VaultLockMinutes = 1;
  OkCall("SaveSettings", Json::array({Json(settings)}));
  OkCall("UnlockVault", Json::array({"замок"}));
  Advance(0, 59);
  OkCall("ListVault");
  Advance(1);
  EXPECT_EQ(ErrCall("ListVault"), kLocked);
}

TEST_F(VaultLockTest, ASessionLockAndAStopLockTheVault) {
  LockedVaultWithEntries();
  OkCall("UnlockVault", Json::array({"замок"}));
  app->vault().lockNow();  // what the session watcher calls
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"vault:changed"});
  EXPECT_EQ(ErrCall("ListVault"), kLocked);
  app->vault().lockNow();
  EXPECT_TRUE(sink.Take().empty()) << "locking a locked vault announces nothing";

  OkCall("UnlockVault", Json::array({"замок"}));
  app->Shutdown();
  EXPECT_TRUE(store->VaultLocked());
}

TEST_F(VaultLockTest, AfterFiveWrongPasswordsEachTryWaitsTwiceAsLongUpToAMinute) {
  LockedVaultWithEntries();
  for (int i = 0; i < VaultOps::kFreeTries; ++i)
    EXPECT_EQ(ErrCall("UnlockVault", Json::array({"не тот"})), "неверный пароль") << i;
  // Waits: 1, 2, 4, ... 32, then 60 at most.
  for (long long wait : {1, 2, 4, 8, 16, 32, 60, 60}) {
    SCOPED_TRACE(wait);
    // Even the right password waits.
    EXPECT_EQ(ErrCall("UnlockVault", Json::array({"замок"})),
              "слишком много неверных паролей, повторите через " + std::to_string(wait) + " с");
    EXPECT_TRUE(ErrCall("DisableVaultLock", Json::array({"замок"})).starts_with("слишком много"));
    EXPECT_TRUE(ErrCall("CheckVaultPassword", Json::array({"замок"})).starts_with("слишком много"));
    Advance(0, static_cast<int>(wait) - 1);
    EXPECT_TRUE(ErrCall("UnlockVault", Json::array({"замок"})).starts_with("слишком много"));
    Advance(0, 1);
    EXPECT_EQ(ErrCall("UnlockVault", Json::array({"не тот"})), "неверный пароль");
  }
  Advance(1);
  OkCall("UnlockVault", Json::array({"замок"}));
  app->vault().lockNow();
  // The right password starts the count again.
  for (int i = 0; i < VaultOps::kFreeTries; ++i) EXPECT_EQ(ErrCall("UnlockVault", Json::array({"x"})), "неверный пароль");
  EXPECT_TRUE(ErrCall("UnlockVault", Json::array({"замок"})).starts_with("слишком много"));
}

// Every file of the folder, with the members of any backup archive unpacked beside them.
std::vector<std::string> EveryFileBody(const fs::path& root, const fs::path& scratch) {
  std::vector<std::string> bodies;
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    bodies.push_back(ReadFile(entry.path()));
    if (entry.path().string().ends_with(".tar.gz")) {
      const fs::path out = scratch / std::to_string(n++);
      fs::create_directories(out);
      EXPECT_TRUE(backup::Unpack(entry.path().string(), out.string()));
      for (const auto& member : fs::recursive_directory_iterator(out))
        if (member.is_regular_file()) bodies.push_back(ReadFile(member.path()));
    }
  }
  return bodies;
}

// Someone who can read every file of the user and the key store, without the lock password.
TEST_F(VaultLockTest, WithTheLockOnNothingOnTheMachineOpensAPassword) {
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "пароль-банка-1")}));
  const std::string dataKey = *vaultKeys.key;
  OkCall("SetVaultPassword", Json::array({"замок"}));
  OkCall("BackupNow");
  app->vault().lockNow();
  ASSERT_TRUE(store->panel().With([](Conn& c) { return c.Exec("PRAGMA wal_checkpoint(TRUNCATE)"); }));

  // The key store holds nothing; asked, it makes a new key, which opens nothing.
  EXPECT_FALSE(vaultKeys.key.has_value());
  const std::string storeKey = vaultKeys.Key().value();
  EXPECT_NE(storeKey, dataKey);

  const std::vector<std::string> bodies = EveryFileBody(paths->DataDir(), dir.path() / "probe");
  ASSERT_GE(bodies.size(), 4u);
  const std::string column = store->panel()
                                 .With([](Conn& c) -> Result<std::string> {
                                   auto stmt = c.Query("SELECT password FROM vault");
                                   if (!stmt) return Fail(stmt.error());
                                   (void)stmt->Step();
                                   return stmt->Text(0);
                                 })
                                 .value();
  for (const std::string& body : bodies) {
    EXPECT_EQ(body.find("пароль-банка-1"), std::string::npos);
    for (const std::string& form : {dataKey, Base64Encode(dataKey), HexEncode(dataKey)})
      EXPECT_EQ(body.find(form), std::string::npos) << "the data key lies in a file";
  }
  EXPECT_FALSE(vault_cipher::Decrypt(storeKey, column));
  EXPECT_EQ(ErrCall("ListVault"), kLocked);
}

// A backup of a locked vault restored into a new data folder with an empty key store of its
// own (another machine or account) opens with the lock password.
TEST_F(VaultLockTest, ABackupOfALockedVaultOpensElsewhereWithThePassword) {
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "пароль-банка-1")}));
  OkCall("SetVaultPassword", Json::array({"замок"}));
  const std::string archive = OkCall("BackupNow").value("path", "");
  ASSERT_FALSE(archive.empty());
  const Json listed = OkCall("ListBackups");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["vaultLocked"], true) << "the restore dialog says the passwords come along";

  // The other machine: its own data folder, its own key store with a key of its own.
  app.reset();
  (void)store->Close();
  vaultKeys.key = std::string(32, 'm');
  const std::string moved = dir.file("перенос.tar.gz");
  fs::copy_file(velmora::paths::PathFromUtf8(archive), velmora::paths::PathFromUtf8(moved));
  fs::remove_all(paths->DataDir());
  ASSERT_TRUE(paths->Ensure());
  auto opened = Store::Open(paths->DBFile(), StoreOptions{&clock, &vaultKeys, vault_wrap::KdfParams{1, 8192}});
  ASSERT_TRUE(opened);
  store = std::move(*opened);
  MakeApp();
  EXPECT_EQ(OkCall("VaultLockEnabled"), false);

  OkCall("RestoreBackup", Json::array({moved}));
  EXPECT_EQ(OkCall("VaultLockEnabled"), true);
  EXPECT_EQ(ErrCall("ListVault"), kLocked);
  OkCall("UnlockVault", Json::array({"замок"}));
  EXPECT_EQ(OkCall("ListVault")[0]["password"], "пароль-банка-1");

  // Turning the lock off there keeps that machine's key and moves the passwords to it.
  OkCall("DisableVaultLock", Json::array({"замок"}));
  EXPECT_EQ(vaultKeys.key, std::string(32, 'm'));
  EXPECT_EQ(OkCall("ListVault")[0]["password"], "пароль-банка-1");
}

TEST_F(VaultLockTest, ABackupWithoutALockSaysItsPasswordsStayBehind) {
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "пароль-банка-1")}));
  OkCall("BackupNow");
  EXPECT_EQ(OkCall("ListBackups")[0]["vaultLocked"], false);
}

}  // namespace
}  // namespace velmora::testing
