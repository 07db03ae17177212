#pragma once
// The password vault of the current profile and its lock password, common to all profiles.

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/context.h"

namespace velmora {

// Thread contract: bound calls on any thread; the password checks derive their key on the
// calling thread.
class VaultOps {
 public:
  explicit VaultOps(AppContext& ctx);

  // The current profile's entries in order, passwords readable.
  Result<std::vector<VaultEntry>> ListVault();
  // Saves an entry ("укажите ресурс" without one); the entry always belongs to the current
  // profile. "vault:changed".
  Status SaveVaultEntry(VaultEntry entry);
  // "vault:changed".
  Status DeleteVaultEntry(std::int64_t id);
  // Moves an entry by `step` places; past either end nothing moves. "vault:changed".
  Status MoveVaultEntry(std::int64_t id, int step);
  // Whether a lock password is set; the store's error.
  Result<bool> VaultLockEnabled();
  // Sets (or replaces) the lock password; "пароль не может быть пустым".
  Status SetVaultPassword(const std::string& password);
  // Whether the password opens the lock; false when no lock is set; the store's error.
  Result<bool> CheckVaultPassword(const std::string& password);
  // Removes the lock when the password opens it, else "неверный пароль" (the store's error
  // when the lock cannot be read).
  Status DisableVaultLock(const std::string& password);
  // Deletes the entries of every profile and the lock. "vault:changed".
  Status ResetVault();

 private:
  AppContext& ctx_;
};

}  // namespace velmora
