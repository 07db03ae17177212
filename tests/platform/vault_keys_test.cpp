// Where the vault key is found or created on Linux: the key file and the keyring (a fake).
#include "platform/linux/vault_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/text.h"
#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

unsigned Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// A keyring that can be present or absent, and counts how it is asked.
struct FakeKeyring final : KeyringAccess {
  struct State {
    bool answers = true;
    bool storeFails = false;
    std::optional<std::string> item;
    int lookups = 0;
    int stores = 0;
  };
  explicit FakeKeyring(State& s) : state(s) {}
  Result<std::optional<std::string>> Lookup() override {
    ++state.lookups;
    if (!state.answers) return Fail("Cannot autolaunch D-Bus without X11 $DISPLAY");
    return state.item;
  }
  Status Store(const std::string& keyText) override {
    ++state.stores;
    if (!state.answers || state.storeFails) return Fail("the keyring refused");
    state.item = keyText;
    return Ok();
  }
  Status Clear() override {
    if (!state.answers) return Fail("Cannot autolaunch D-Bus without X11 $DISPLAY");
    state.item.reset();
    return Ok();
  }
  State& state;
};

class VaultKeysTest : public ::testing::Test {
 protected:
  fs::path config() const { return dir.path() / "config"; }
  fs::path keyFile() const { return config() / "velmora" / "vault.key"; }
  fs::path marker() const { return config() / "velmora" / "vault.key.keyring"; }
  LinuxVaultKeys FileOnly() const { return LinuxVaultKeys(config().string(), nullptr); }
  LinuxVaultKeys WithKeyring() {
    return LinuxVaultKeys(config().string(), std::make_unique<FakeKeyring>(keyring));
  }

  TempDir dir;
  FakeKeyring::State keyring;
};

TEST_F(VaultKeysTest, KeyFileIsCreatedPrivateOnFirstUseAndReadAfterwards) {
  auto keys = FileOnly();
  auto key = keys.Key();
  ASSERT_TRUE(key) << key.error().message;
  EXPECT_EQ(key->size(), 32u);
  EXPECT_EQ(Mode(keyFile()), 0600u);
  EXPECT_EQ(Mode(keyFile().parent_path()), 0700u);
  const auto stored = Base64Decode(Trim(ReadFile(keyFile())));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *key);

  auto again = FileOnly().Key();  // a later start
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *key);

  TempDir other;
  auto fresh = LinuxVaultKeys(other.path().string(), nullptr).Key();
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, *key);
}

TEST_F(VaultKeysTest, UnsafeOrDamagedKeyFilesAreRefusedAndNeverReplaced) {
  ASSERT_TRUE(FileOnly().Key());
  const std::string good = ReadFile(keyFile());

  for (const unsigned mode : {0644u, 0640u, 0604u, 0660u}) {
    fs::permissions(keyFile(), static_cast<fs::perms>(mode));
    auto key = FileOnly().Key();
    ASSERT_FALSE(key) << std::oct << mode;
    EXPECT_NE(key.error().message.find(keyFile().string()), std::string::npos) << key.error().message;
  }
  fs::permissions(keyFile(), static_cast<fs::perms>(0600));

  for (const std::string& damaged :
       {std::string(""), std::string("not base64!"), Base64Encode(std::string(16, 'k'))}) {
    WriteFile(keyFile(), damaged);
    EXPECT_FALSE(FileOnly().Key()) << damaged;
    EXPECT_EQ(ReadFile(keyFile()), damaged);
  }

  // A symbolic link in place of the key file is not followed, even to a good key.
  const fs::path elsewhere = dir.path() / "elsewhere.key";
  WriteFile(elsewhere, good);
  fs::permissions(elsewhere, static_cast<fs::perms>(0600));
  fs::remove(keyFile());
  fs::create_symlink(elsewhere, keyFile());
  EXPECT_FALSE(FileOnly().Key());
  EXPECT_TRUE(fs::is_symlink(keyFile()));
}

TEST_F(VaultKeysTest, KeyringHoldsTheKeyWhenItAnswers) {
  auto keys = WithKeyring();
  auto key = keys.Key();
  ASSERT_TRUE(key) << key.error().message;
  ASSERT_TRUE(keyring.item);
  const auto stored = Base64Decode(*keyring.item);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *key);
  EXPECT_FALSE(fs::exists(keyFile()));
  EXPECT_TRUE(fs::exists(marker()));

  // Kept in memory: the keyring is asked once per object.
  ASSERT_TRUE(keys.Key());
  EXPECT_EQ(keyring.lookups, 1);

  auto again = WithKeyring().Key();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *key);
  EXPECT_EQ(keyring.stores, 1);
}

TEST_F(VaultKeysTest, AnExistingKeyFileWinsOverTheKeyring) {
  auto fileKey = FileOnly().Key();  // made while the keyring was away
  ASSERT_TRUE(fileKey);
  auto key = WithKeyring().Key();
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, *fileKey);
  EXPECT_EQ(keyring.stores, 0);
  EXPECT_FALSE(keyring.item);
}

TEST_F(VaultKeysTest, WithoutAnAnsweringKeyringTheKeyFileIsUsed) {
  keyring.answers = false;
  auto key = WithKeyring().Key();
  ASSERT_TRUE(key) << key.error().message;
  EXPECT_TRUE(fs::exists(keyFile()));
  EXPECT_FALSE(fs::exists(marker()));

  keyring.answers = true;  // the keyring comes back: still the same key, no second one
  auto later = WithKeyring().Key();
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, *key);
  EXPECT_FALSE(keyring.item);

  // A keyring that answers but refuses to store falls back to the file as well.
  TempDir other;
  keyring.storeFails = true;
  auto fallback = LinuxVaultKeys(other.path().string(), std::make_unique<FakeKeyring>(keyring)).Key();
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fs::exists(other.path() / "velmora" / "vault.key"));
}

TEST_F(VaultKeysTest, AKeyKeptInTheKeyringIsNeverReplacedByAFileKey) {
  auto key = WithKeyring().Key();
  ASSERT_TRUE(key);

  keyring.answers = false;  // the session bus is gone on this start
  auto missing = WithKeyring().Key();
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("D-Bus"), std::string::npos) << missing.error().message;
  EXPECT_FALSE(FileOnly().Key());
  EXPECT_FALSE(fs::exists(keyFile()));

  keyring.answers = true;
  auto back = WithKeyring().Key();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *key);
}

TEST_F(VaultKeysTest, ADamagedKeyringItemIsAnError) {
  keyring.item = "not a key";
  EXPECT_FALSE(WithKeyring().Key());
  EXPECT_EQ(keyring.item, "not a key");
  EXPECT_FALSE(fs::exists(keyFile()));
}

// The lock password takes the key out of every place it was kept, and turning the lock off
// puts it back; a key that is already there again (another start made one) is kept.
TEST_F(VaultKeysTest, ForgetRemovesTheKeyEverywhereAndAdoptPutsItBack) {
  for (const bool useKeyring : {false, true}) {
    SCOPED_TRACE(useKeyring ? "keyring" : "file");
    fs::remove_all(config());
    keyring = {};
    auto keys = useKeyring ? WithKeyring() : FileOnly();
    const std::string key = keys.Key().value();

    ASSERT_TRUE(keys.Forget());
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(keyring.item.has_value());
    EXPECT_TRUE(keys.Forget()) << "forgetting twice is not an error";

    auto adopted = keys.Adopt(key);
    ASSERT_TRUE(adopted) << adopted.error().message;
    EXPECT_EQ(*adopted, key);
    auto later = useKeyring ? WithKeyring() : FileOnly();  // a later start finds it
    EXPECT_EQ(later.Key().value(), key);
    if (useKeyring)
      EXPECT_TRUE(keyring.item.has_value());
    else
      EXPECT_EQ(Mode(keyFile()), 0600u);

    // Adopting over a key that is there keeps that key.
    auto other = useKeyring ? WithKeyring() : FileOnly();
    EXPECT_EQ(other.Adopt(std::string(32, 'x')).value(), key);
    EXPECT_FALSE(other.Adopt("short"));
  }
}

TEST_F(VaultKeysTest, AKeyringThatDoesNotAnswerFailsTheForgetAndKeepsTheKey) {
  auto keys = WithKeyring();
  const std::string key = keys.Key().value();
  keyring.answers = false;
  EXPECT_FALSE(keys.Forget());
  keyring.answers = true;
  EXPECT_EQ(WithKeyring().Key().value(), key);
}

// The usual case without a session bus: the key is in the file, and the keyring that does
// not answer never held it.
TEST_F(VaultKeysTest, AFileKeyIsForgottenThoughTheKeyringDoesNotAnswer) {
  keyring.answers = false;
  auto keys = WithKeyring();
  ASSERT_TRUE(keys.Key());
  ASSERT_TRUE(fs::exists(keyFile()));
  EXPECT_TRUE(keys.Forget());
  EXPECT_FALSE(fs::exists(keyFile()));
}

TEST(UserConfigDirTest, FollowsXdgConfigHomeOnlyWhenAbsolute) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string restoreXdg = savedXdg ? savedXdg : "";
  const char* savedHome = std::getenv("HOME");
  const std::string restoreHome = savedHome ? savedHome : "";

  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
  EXPECT_EQ(UserConfigDir().value(), "/tmp/xdg-config");
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(UserConfigDir().value(), "/home/someone/.config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigDir().value(), "/home/someone/.config");

  if (savedXdg) ::setenv("XDG_CONFIG_HOME", restoreXdg.c_str(), 1);
  if (savedHome)
    ::setenv("HOME", restoreHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace velmora::linux_platform
