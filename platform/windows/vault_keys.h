#pragma once
// The per-user key of the password vault on Windows: 32 random bytes kept in a file only as
// protected by the system's per-user data protection (DPAPI, CryptProtectData for the current
// user, with an entropy of the program's own), so that the key opens only for the same user —
// never for another account on the machine, nor from a copy of the file elsewhere. The clear
// key is never written anywhere.
//
// The file lies in the user's roaming profile, outside every data folder ("%APPDATA%\Velmora
// Keys\vault.key"): a backup or a copy of the data folder carries the encrypted passwords but
// never what opens them, and the file roams with the user's keys of the system.
//
// A file that exists always wins: one that cannot be unprotected (another user's, a damaged
// one) or does not hold a 32-byte key is an error, never silently replaced, which would strand
// the passwords encrypted under the first key. Only a missing file makes a new key.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/ports/vault_key_source.h"

namespace velmora::windows_platform {

// "%APPDATA%\Velmora Keys\vault.key" of the current user (the known roaming folder); an error
// when Windows cannot name the folder.
Result<std::string> DefaultVaultKeyFile();

// DPAPI of the current user, the program's entropy, no prompt. The protected form of
// `plain`, or of `blob` the plain bytes; errors carry the system's reason.
Result<std::string> ProtectForUser(const std::string& plain);
Result<std::string> UnprotectForUser(const std::string& blob);

class WindowsVaultKeys final : public VaultKeySource {
 public:
  explicit WindowsVaultKeys(std::string keyFile);

  // The 32-byte key, read from the file or made and stored there on the first call; the
  // header says when it fails. Any thread; calls are serialised and the key is kept in memory
  // for the life of the object.
  Result<std::string> Key() override;
  // Where Key() would make a new key, stores this one instead; an existing key file's key is
  // kept and returned.
  Result<std::string> Adopt(const std::string& key) override;
  // Deletes the key file (the lock password keeps the key, wrapped, while the lock is on).
  Status Forget() override;

 private:
  // Reads the key file, or stores what `fresh` gives when there is none.
  Result<std::string> find(const std::function<Result<std::string>()>& fresh);

  std::string file_;
  std::mutex mu_;
  std::optional<std::string> key_;
};

}  // namespace velmora::windows_platform
