/*
 * Guards the vault's entries with an idle lock and slows down password guessing. Entry operations
 * pass requireOpen, which locks an idle vault before asking whether it is open; password tries
 * pass mayTry and then report to recordTry. Both gates renew the use time that lockIfIdle
 * measures. The mutex covers only that time and the back-off counters, and is released before the
 * store is called or an event is sent.
 */
#include "core/app/vault.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace velmora {

namespace {

constexpr std::string_view kLocked = "хранилище заблокировано";

// Seconds of the local clock since 1970-01-01; 1970-01-02 01:00:05 gives 86400 + 3600 + 5 = 90005.
// The callers only compare such values with each other.
long long secondsOf(const LocalTime& t) {
  const long long days = std::chrono::sys_days(t.date).time_since_epoch().count();
  return days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second;
}

}  // namespace

VaultOps::VaultOps(AppContext& ctx, ClipboardOps& clipboard) : ctx_(ctx), clipboard_(clipboard) {}

Status VaultOps::requireOpen() {
  const LocalTime now = ctx_.clock.Now();
  // Must come before the use time is renewed: otherwise a call after a long pause would revive a
  // vault that was due to be locked.
  lockIfIdle(now);
  if (ctx_.store.VaultLocked()) return Fail(std::string(kLocked));
  std::lock_guard lock(mu_);
  lastUse_ = secondsOf(now);
  return Ok();
}

Status VaultOps::mayTry() {
  const long long now = secondsOf(ctx_.clock.Now());
  std::lock_guard lock(mu_);
  // Renewed before the store opens the vault, even when the try is then refused. With an old use
  // time, a scheduler pass right after the unlocking would lock the vault again.
  lastUse_ = now;
  if (now >= nextTry_) return Ok();
  return Fail("слишком много неверных паролей, повторите через " + std::to_string(nextTry_ - now) + " с");
}

void VaultOps::recordTry(bool right) {
  const long long now = secondsOf(ctx_.clock.Now());
  std::lock_guard lock(mu_);
  if (right) {
    wrongTries_ = 0;
    lastWait_ = 0;
    nextTry_ = 0;
    lastUse_ = now;
    return;
  }
  // Wrong tries one to four cost nothing. The fifth sets a wait of 1 second, and the following
  // ones 2, 4, 8, 16, 32 and then 60, where the doubling is capped.
  if (++wrongTries_ < kFreeTries) return;
  lastWait_ = lastWait_ == 0 ? kFirstWaitSeconds : std::min(lastWait_ * 2, kLongestWaitSeconds);
  nextTry_ = now + lastWait_;
}

void VaultOps::lockNow() {
  if (ctx_.store.LockVault()) ctx_.emit(Event::VaultChanged);
}

void VaultOps::lockIfIdle(const LocalTime& now) {
  const long long limit = 60LL * ctx_.settings().VaultLockMinutes;
  {
    std::lock_guard lock(mu_);
    if (secondsOf(now) - lastUse_ < limit) return;
  }
  lockNow();
}

Result<std::vector<VaultEntry>> VaultOps::ListVault() {
  VELMORA_TRY(requireOpen());
  return ctx_.store.ListVault(ctx_.currentProfile());
}

Status VaultOps::SaveVaultEntry(VaultEntry entry) {
  VELMORA_TRY(requireOpen());
  // Overwrites whatever profile the caller sent.
  entry.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveVaultEntry(entry);
  if (!id) return Fail(id.error());
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::DeleteVaultEntry(std::int64_t id) {
  VELMORA_TRY(requireOpen());
  VELMORA_TRY(ctx_.store.DeleteVaultEntry(id));
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::MoveVaultEntry(std::int64_t id, int step) {
  VELMORA_TRY(requireOpen());
  VELMORA_TRY(ctx_.store.MoveVaultEntry(id, step));
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::CopySecretToClipboard(const std::string& text) {
  VELMORA_TRY(requireOpen());
  return clipboard_.CopySecretToClipboard(text);
}

Result<bool> VaultOps::VaultLockEnabled() { return ctx_.store.VaultLockEnabled(); }

bool VaultOps::VaultLocked() { return ctx_.store.VaultLocked(); }

Status VaultOps::SetVaultPassword(const std::string& password) {
  if (password.empty()) return Fail("пароль не может быть пустым");
  auto enabled = ctx_.store.VaultLockEnabled();
  if (!enabled) return Fail(enabled.error());
  if (*enabled) {
    VELMORA_TRY(requireOpen());
  } else {
    VELMORA_TRY(mayTry());  // never refuses here: it renews the use time
  }
  VELMORA_TRY(ctx_.store.SetVaultPassword(password));
  // The new password starts with a clean back-off; wrong tries against the old one no longer
  // count.
  recordTry(true);
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::UnlockVault(const std::string& password) {
  VELMORA_TRY(mayTry());
  auto opened = ctx_.store.UnlockVault(password);
  // A store error returns before recordTry, so only a password actually judged wrong adds to the
  // back-off.
  if (!opened) return Fail(opened.error());
  recordTry(*opened);
  if (!*opened) return Fail("неверный пароль");
  return Ok();
}

Result<bool> VaultOps::CheckVaultPassword(const std::string& password) {
  VELMORA_TRY(mayTry());
  auto enabled = ctx_.store.VaultLockEnabled();
  if (!enabled) return Fail(enabled.error());
  // Without a lock there is nothing to guess, so the answer is not recorded as a wrong try.
  if (!*enabled) return false;
  auto right = ctx_.store.CheckVaultPassword(password);
  if (!right) return Fail(right.error());
  recordTry(*right);
  return *right;
}

Status VaultOps::DisableVaultLock(const std::string& password) {
  VELMORA_TRY(mayTry());
  auto removed = ctx_.store.DisableVaultLock(password);
  if (!removed) return Fail(removed.error());
  recordTry(*removed);
  if (!*removed) return Fail("неверный пароль");
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::ResetVault() {
  // Entries go before the password: if the wipe fails, the lock stays on whatever is left.
  VELMORA_TRY(ctx_.store.WipeVault());
  VELMORA_TRY(ctx_.store.ClearVaultPassword());
  recordTry(true);
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

}  // namespace velmora
