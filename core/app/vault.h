#pragma once
// The password vault of the current profile and its lock password, common to all profiles.
//
// The lock is kept by the core, not by the page: while the vault is locked every operation
// that reads or writes an entry answers "хранилище заблокировано", on the desktop bridge and
// in browser mode alike, until UnlockVault. The vault locks again after the settings' minutes
// without use, when the desktop session locks, and when the program stops.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/clipboard_ops.h"
#include "core/app/context.h"

namespace velmora {

// Thread contract: bound calls on any thread; the password checks derive their key on the
// calling thread (about half a second). lockNow and lockIfIdle may come from any thread
// (the session watcher, the scheduler, shutdown). The part's own lock guards only the use
// time and the back-off; it is taken with none of the App's locks held and never across the
// store or an event.
class VaultOps {
 public:
  // After this many wrong passwords in a row each further try waits: first kFirstWait, then
  // twice the last wait, at most kLongestWait.
  static constexpr int kFreeTries = 5;
  static constexpr long long kFirstWaitSeconds = 1;
  static constexpr long long kLongestWaitSeconds = 60;

  VaultOps(AppContext& ctx, ClipboardOps& clipboard);

  // The current profile's entries in order, passwords readable.
  Result<std::vector<VaultEntry>> ListVault();
  // Saves an entry ("укажите ресурс" without one); the entry always belongs to the current
  // profile. "vault:changed".
  Status SaveVaultEntry(VaultEntry entry);
  // "vault:changed".
  Status DeleteVaultEntry(std::int64_t id);
  // Moves an entry by `step` places; past either end nothing moves. "vault:changed".
  Status MoveVaultEntry(std::int64_t id, int step);
  // Puts a password of the vault on the clipboard as ClipboardOps::CopySecretToClipboard does;
  // refused while the vault is locked.
  Status CopySecretToClipboard(const std::string& text);
  // Whether a lock password is set; the store's error.
  Result<bool> VaultLockEnabled();
  // Whether the vault is locked now (a lock is set and not opened).
  bool VaultLocked();
  // Sets the lock password, or changes it while the vault is open ("хранилище заблокировано"
  // while locked); "пароль не может быть пустым". "vault:changed".
  Status SetVaultPassword(const std::string& password);
  // Opens the lock; "неверный пароль", or the back-off's wait. Succeeds without a lock.
  Status UnlockVault(const std::string& password);
  // Whether the password opens the lock, without opening it; false when no lock is set. A
  // try like UnlockVault's: it counts towards the back-off and waits with it.
  Result<bool> CheckVaultPassword(const std::string& password);
  // Removes the lock when the password opens it, else "неверный пароль" (the store's error
  // when the lock cannot be read). "vault:changed".
  Status DisableVaultLock(const std::string& password);
  // Deletes the entries of every profile and the lock. "vault:changed".
  Status ResetVault();

  // Locks the vault now (the session locked, the program stops); "vault:changed" when it was
  // open, so that an open dialog asks again.
  void lockNow();
  // Locks the vault when it has not been used for the settings' minutes by `now` (the
  // scheduler's pass).
  void lockIfIdle(const LocalTime& now);

 private:
  // Ok and the use time renewed when the vault is open, else "хранилище заблокировано".
  Status requireOpen();
  // Ok when a password may be tried now, else the wait in Russian. A try counts as use, so
  // that the key it opens is not locked away before its use time is set.
  Status mayTry();
  // Records the outcome of a try for the back-off.
  void recordTry(bool right);

  AppContext& ctx_;
  ClipboardOps& clipboard_;
  std::mutex mu_;
  long long lastUse_ = 0;     // seconds of the clock; guarded by mu_
  int wrongTries_ = 0;        // in a row; guarded by mu_
  long long nextTry_ = 0;     // no try before this second; guarded by mu_
  long long lastWait_ = 0;    // seconds; guarded by mu_
};

}  // namespace velmora
