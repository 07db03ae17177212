#pragma once
// The per-user key of the password vault on Linux.
//
// Where the 32-byte key lives, looked up in this order on the first call of Key():
//   1. The key file <config>/velmora/vault.key (mode 0600, base64 text). A file that exists
//      always wins, so a machine whose keyring comes and goes never gets a second key. A key
//      file that is a symbolic link, is not owned by the user, is open to group or others, or
//      does not hold a 32-byte key is refused with an error (never silently replaced).
//   2. The Secret Service item of schema "org.velmora.VaultKey" with the attribute
//      purpose = "vault-key" (base64 text). Finding one records, in the marker file
//      <config>/velmora/vault.key.keyring, that the key lives in the keyring.
//   3. The Secret Service answered but holds no key: a new random key is stored there (and
//      the marker written).
//   4. The Secret Service did not answer (no session bus, no keyring, an error) or is not
//      used: a new key file, created with O_CREAT|O_EXCL|O_NOFOLLOW in a folder made 0700 —
//      unless the marker says the key lives in the keyring, in which case Key() fails
//      rather than make a second key that would strand the passwords encrypted under the first.
// <config> is $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
// Once found, the key is kept in memory until Forget(), which removes it from everywhere
// (the vault's lock password then keeps it, wrapped).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/store/vault.h"

namespace velmora::linux_platform {

// The Secret Service as the key source sees it; a fake stands in for it in tests.
// Thread contract: called under the key source's lock, from any thread; may block briefly
// on the session bus (or on an unlock prompt of the keyring).
class KeyringAccess {
 public:
  virtual ~KeyringAccess() = default;
  // The stored key text; nothing when the service answered and holds no key; an error when
  // the service did not answer.
  virtual Result<std::optional<std::string>> Lookup() = 0;
  // Stores the key text, replacing an earlier one; an error when that failed.
  virtual Status Store(const std::string& keyText) = 0;
  // Removes the stored key; Ok when there was none, an error when the service did not answer.
  virtual Status Clear() = 0;
};

// The Secret Service through libsecret (schema "org.velmora.VaultKey").
std::unique_ptr<KeyringAccess> SecretServiceKeyring();

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder joined with ".config";
// an error when neither can be found.
Result<std::string> UserConfigDir();

class LinuxVaultKeys final : public VaultKeySource {
 public:
  // configDir: the folder that holds "velmora/" (normally UserConfigDir()). keyring: the
  // Secret Service, or nullptr to use the key file alone.
  LinuxVaultKeys(std::string configDir, std::unique_ptr<KeyringAccess> keyring);

  // The 32-byte key, found or created as the header describes; an error (Russian text with
  // the path or the inner cause) when no key can be had. Any thread; calls are serialised.
  Result<std::string> Key() override;
  // Where Key() would make a new key, stores this one instead (the file or the keyring as
  // the header says); an existing key is kept and returned.
  Result<std::string> Adopt(const std::string& key) override;
  // Removes the key file, the keyring's item and the marker.
  Status Forget() override;

 private:
  // Finds the key as the header says; `fresh` gives the key to store where none is found.
  Result<std::string> find(const std::function<Result<std::string>()>& fresh);

  std::string folder_;
  std::unique_ptr<KeyringAccess> keyring_;
  std::mutex mu_;
  std::optional<std::string> key_;
};

}  // namespace velmora::linux_platform
