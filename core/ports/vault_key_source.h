#pragma once
// The per-user key that encrypts the vault's passwords.

#include <string>

#include "core/base/result.h"

namespace velmora {

// Where the per-user vault key comes from while the vault has no lock password. With the
// lock on, the key is kept only wrapped under the password (core/store/vault_wrap.h) and the
// system's store holds none. The key never enters either database in the clear.
// Thread contract: every call may come from any thread; calls may block on the system's
// secret service for a short while.
class VaultKeySource {
 public:
  virtual ~VaultKeySource() = default;
  // The 32-byte key, created on first use; an error when no key can be had.
  virtual Result<std::string> Key() = 0;
  // Stores `key` when the system's store holds no key; returns the key the store then holds,
  // which is the one it held before when it held one (the caller re-encrypts to it). An
  // error when nothing could be stored or read.
  virtual Result<std::string> Adopt(const std::string& key) = 0;
  // Removes the key from the system's store and from memory, so that nothing on the machine
  // opens the passwords without the lock password. Succeeds when there was no key.
  virtual Status Forget() = 0;
};

}  // namespace velmora
