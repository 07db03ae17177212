#include "platform/linux/vault_keys.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/base/crypto.h"
#include "core/base/text.h"
#include "core/paths/files.h"

namespace velmora::linux_platform {

namespace {

constexpr std::size_t kKeySize = 32;

std::string errnoText(const std::string& path) { return files::PathError(path, errno).message; }

// The key from its base64 text; nothing when the text does not hold exactly 32 bytes.
std::optional<std::string> decodeKey(std::string_view text) {
  auto key = Base64Decode(Trim(text));
  if (!key || key->size() != kKeySize) return std::nullopt;
  return std::move(*key);
}


// The key of an existing key file; nothing when there is no file. A file that is a symbolic
// link, belongs to someone else, is open to group or others or is damaged is an error: it is
// never replaced by a new key.
Result<std::optional<std::string>> readKeyFile(const std::string& path) {
  files::Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return Fail(errnoText(path));
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return Fail(errnoText(path));
  if (!S_ISREG(st.st_mode)) return Fail(path + ": файл ключа не является обычным файлом");
  if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return Fail(path + ": файл ключа принадлежит другому пользователю или открыт для других");
  // A key file is a line of base64; anything much longer is not one.
  auto text = files::ReadAll(file.get(), path, 1024);
  if (!text) return Fail(text.error());
  if (text->size() > 1024) return Fail(path + ": файл ключа повреждён");
  auto key = decodeKey(*text);
  if (!key) return Fail(path + ": файл ключа повреждён");
  return key;
}

// Writes the key file; when another caller created it first, its key is used instead.
Result<std::string> createKeyFile(const std::string& path, Result<std::string> key) {
  if (!key) return key;
  files::Fd file = files::CreatePrivate(path);
  if (file.get() < 0) {
    if (errno != EEXIST) return Fail(errnoText(path));
    auto existing = readKeyFile(path);
    if (!existing) return Fail(existing.error());
    if (!*existing) return Fail(path + ": файл ключа исчез во время создания");
    return std::move(**existing);
  }
  if (auto written = files::WriteAll(file.get(), Base64Encode(*key) + "\n", path); !written) {
    ::unlink(path.c_str());
    return Fail(written.error());
  }
  if (::fsync(file.get()) != 0) {
    auto error = Fail(errnoText(path));
    ::unlink(path.c_str());
    return error;
  }
  return key;
}

// The program's folder inside the config folder, created 0700 when missing.
Status ensureFolder(const std::string& configDir, const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::exists(configDir, ec)) {
    std::filesystem::create_directories(configDir, ec);
    if (ec) return Fail(configDir + ": " + ec.message());
    ::chmod(configDir.c_str(), 0700);
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Fail(errnoText(folder));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Fail(errnoText(folder));
  if (!S_ISDIR(st.st_mode)) return Fail(folder + ": не является папкой");
  return Ok();
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

const SecretSchema* keySchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.velmora.VaultKey";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

constexpr const char* kPurpose = "vault-key";

class SecretService final : public KeyringAccess {
 public:
  Result<std::optional<std::string>> Lookup() override {
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(keySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return failWith(error);
    if (!text) return std::optional<std::string>();
    std::string out(text);
    secret_password_free(text);
    return out;
  }

  Status Clear() override {
    GError* error = nullptr;
    secret_password_clear_sync(keySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return failWith(error);
    return Ok();
  }

  Status Store(const std::string& keyText) override {
    GError* error = nullptr;
    secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "Velmora: ключ хранилища паролей",
                               keyText.c_str(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return failWith(error);
    return Ok();
  }

 private:
  static std::unexpected<Error> failWith(GError* error) {
    std::string message = error->message ? error->message : "служба секретов не ответила";
    g_error_free(error);
    return Fail(message);
  }
};

}  // namespace

std::unique_ptr<KeyringAccess> SecretServiceKeyring() {
  return std::make_unique<SecretService>();
}

Result<std::string> UserConfigDir() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return Fail("не удалось определить домашнюю папку пользователя");
  return (std::filesystem::path(home) / ".config").string();
}

LinuxVaultKeys::LinuxVaultKeys(std::string configDir, std::unique_ptr<KeyringAccess> keyring)
    : folder_((std::filesystem::path(configDir) / "velmora").string()), keyring_(std::move(keyring)) {}

Result<std::string> LinuxVaultKeys::Key() {
  std::lock_guard lock(mu_);
  if (key_) return *key_;
  auto key = find([] { return crypto::RandomBytes(kKeySize); });
  if (key) key_ = *key;
  return key;
}

Result<std::string> LinuxVaultKeys::find(const std::function<Result<std::string>()>& fresh) {
  const std::string keyFile = folder_ + "/vault.key";
  const std::string marker = folder_ + "/vault.key.keyring";
  const std::string configDir = std::filesystem::path(folder_).parent_path().string();

  auto fromFile = readKeyFile(keyFile);
  if (!fromFile) return Fail(fromFile.error());
  if (*fromFile) return std::move(**fromFile);

  // Best effort: without the marker a later start without the keyring would make a file key.
  auto markKeyring = [&] {
    if (exists(marker) || !ensureFolder(configDir, folder_)) return;
    const files::Fd file = files::CreatePrivate(marker);
  };

  std::string keyringError = "служба секретов не используется";
  if (keyring_) {
    auto found = keyring_->Lookup();
    if (found && *found) {
      auto key = decodeKey(**found);
      if (!key) return Fail("ключ шифрования паролей в службе секретов повреждён");
      markKeyring();
      return std::move(*key);
    }
    if (found) {
      auto key = fresh();
      if (!key) return key;
      auto stored = keyring_->Store(Base64Encode(*key));
      if (stored) {
        markKeyring();
        return key;
      }
      keyringError = stored.error().message;
    } else {
      keyringError = found.error().message;
    }
  }

  if (exists(marker))
    return Fail("ключ шифрования паролей хранится в службе секретов, а она недоступна: " + keyringError);
  VELMORA_TRY(ensureFolder(configDir, folder_));
  return createKeyFile(keyFile, fresh());
}

Result<std::string> LinuxVaultKeys::Adopt(const std::string& key) {
  if (key.size() != kKeySize) return Fail("ключ шифрования паролей имеет неверную длину");
  std::lock_guard lock(mu_);
  if (key_) return *key_;
  auto held = find([&]() -> Result<std::string> { return key; });
  if (held) key_ = *held;
  return held;
}

// The key file goes first: while it exists it wins over the keyring, so a failure half-way
// leaves the key where Key() still finds it rather than in a keyring nobody reads.
Status LinuxVaultKeys::Forget() {
  std::lock_guard lock(mu_);
  key_.reset();
  const std::string keyFile = folder_ + "/vault.key";
  if (::unlink(keyFile.c_str()) != 0 && errno != ENOENT) return Fail(errnoText(keyFile));
  const std::string marker = folder_ + "/vault.key.keyring";
  if (keyring_) {
    // Without the marker the key never lived in the keyring, so a keyring that does not
    // answer (no session bus) holds nothing of ours.
    if (auto cleared = keyring_->Clear(); !cleared && exists(marker)) return Fail(cleared.error());
  }
  if (::unlink(marker.c_str()) != 0 && errno != ENOENT) return Fail(errnoText(marker));
  return Ok();
}

}  // namespace velmora::linux_platform
