// The vault key kept with DPAPI, and a vault password encrypted by the Windows build read back
// after a restart.

#include "platform/windows/vault_keys.h"

#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h, which it needs)
#include <dpapi.h>

#include <filesystem>
#include <string>

#include "core/store/store.h"
#include "tests/support/temp_dir.h"

namespace velmora::windows_platform {
namespace {

using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

TEST(WindowsVaultKeys, KeyIsKeptProtectedAndReadBack) {
  TempDir dir;
  const std::string file = dir.file("keys\\vault.key");  // the folder is made on first use
  std::string key;
  {
    WindowsVaultKeys keys(file);
    auto made = keys.Key();
    ASSERT_TRUE(made) << made.error().message;
    key = *made;
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(keys.Key().value(), key) << "kept for the life of the source";
  }
  const std::string stored = ReadFile(file);
  ASSERT_FALSE(stored.empty());
  // Only the protected form is on disk: the clear key appears nowhere in it.
  EXPECT_EQ(stored.find(key), std::string::npos);
  EXPECT_EQ(UnprotectForUser(stored).value(), key);
  // A new source (the next start) finds the same key.
  WindowsVaultKeys again(file);
  EXPECT_EQ(again.Key().value(), key);
  // No temporary file is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path() / "keys")) ++entries;
  EXPECT_EQ(entries, 1u);
}

// With the lock on nothing of the key stays in the file; turning the lock off puts it back
// under DPAPI, and a key made meanwhile is kept.
TEST(WindowsVaultKeys, ForgetDeletesTheKeyFileAndAdoptProtectsItAgain) {
  TempDir dir;
  const std::string file = dir.file("keys\\vault.key");
  WindowsVaultKeys keys(file);
  const std::string key = keys.Key().value();
  ASSERT_TRUE(keys.Forget());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(keys.Forget()) << "forgetting twice is not an error";

  EXPECT_EQ(keys.Adopt(key).value(), key);
  EXPECT_EQ(UnprotectForUser(ReadFile(file)).value(), key);
  EXPECT_EQ(WindowsVaultKeys(file).Key().value(), key);
  EXPECT_EQ(WindowsVaultKeys(file).Adopt(std::string(32, 'x')).value(), key);
}

TEST(WindowsVaultKeys, UnreadableFileIsRefusedNeverReplaced) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"not a DPAPI blob", "это не ключ"},
      {"a protected text of the wrong size", ProtectForUser(std::string(31, 'k')).value()},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file("vault.key");
    WriteFile(file, c.content);
    WindowsVaultKeys keys(file);
    auto key = keys.Key();
    ASSERT_FALSE(key);
    EXPECT_NE(key.error().message.find("ключ хранилища паролей"), std::string::npos) << key.error().message;
    EXPECT_EQ(ReadFile(file), c.content) << "the file must stay as it was";
  }
}

TEST(WindowsVaultKeys, ProtectionIsBoundToTheProgramsEntropy) {
  // A blob made by CryptProtectData without the program's entropy (another program of the same
  // user) is not taken for a key.
  const std::string plain(32, 'x');
  const std::string sealed = ProtectForUser(plain).value();
  EXPECT_NE(sealed, plain);
  EXPECT_EQ(UnprotectForUser(sealed).value(), plain);
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB out{};
  ASSERT_TRUE(::CryptProtectData(&in, L"other", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
  const std::string foreign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  EXPECT_FALSE(UnprotectForUser(foreign));
}

TEST(WindowsVaultKeys, VaultPasswordSurvivesARestart) {
  TempDir keysDir;
  TempDir dataDir;
  const std::string keyFile = keysDir.file("vault.key");
  const std::string db = dataDir.file("panel.db");
  const std::string password = "пароль с пробелом & \"кавычками\" %PATH%";
  std::int64_t id = 0;
  {
    WindowsVaultKeys keys(keyFile);
    auto store = Store::Open(db, StoreOptions{nullptr, &keys});
    ASSERT_TRUE(store) << store.error().message;
    VaultEntry entry;
    entry.ProfileID = 1;
    entry.Resource = "банк";
    entry.Login = "officer";
    entry.Password = password;
    auto saved = (*store)->SaveVaultEntry(entry);
    ASSERT_TRUE(saved) << saved.error().message;
    id = *saved;
    ASSERT_TRUE((*store)->Close());
  }
  // The database holds no clear password.
  EXPECT_EQ(ReadFile(db).find("кавычками"), std::string::npos);
  // The next start: a new key source and a new store on the same folders.
  WindowsVaultKeys keys(keyFile);
  auto store = Store::Open(db, StoreOptions{nullptr, &keys});
  ASSERT_TRUE(store) << store.error().message;
  auto entries = (*store)->ListVault(1);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].ID, id);
  EXPECT_FALSE((*entries)[0].PasswordUnreadable);
  EXPECT_EQ((*entries)[0].Password, password);
  ASSERT_TRUE((*store)->Close());
}

}  // namespace
}  // namespace velmora::windows_platform
