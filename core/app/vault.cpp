#include "core/app/vault.h"

namespace velmora {

VaultOps::VaultOps(AppContext& ctx) : ctx_(ctx) {}

Result<std::vector<VaultEntry>> VaultOps::ListVault() { return ctx_.store.ListVault(ctx_.currentProfile()); }

Status VaultOps::SaveVaultEntry(VaultEntry entry) {
  entry.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveVaultEntry(entry);
  if (!id) return Fail(id.error());
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::DeleteVaultEntry(std::int64_t id) {
  VELMORA_TRY(ctx_.store.DeleteVaultEntry(id));
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Status VaultOps::MoveVaultEntry(std::int64_t id, int step) {
  VELMORA_TRY(ctx_.store.MoveVaultEntry(id, step));
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

Result<bool> VaultOps::VaultLockEnabled() { return ctx_.store.VaultLockEnabled(); }

Status VaultOps::SetVaultPassword(const std::string& password) { return ctx_.store.SetVaultPassword(password); }

Result<bool> VaultOps::CheckVaultPassword(const std::string& password) {
  return ctx_.store.CheckVaultPassword(password);
}

Status VaultOps::DisableVaultLock(const std::string& password) {
  auto opens = ctx_.store.CheckVaultPassword(password);
  if (!opens) return Fail(opens.error());
  if (!*opens) return Fail("неверный пароль");
  return ctx_.store.ClearVaultPassword();
}

Status VaultOps::ResetVault() {
  VELMORA_TRY(ctx_.store.WipeVault());
  VELMORA_TRY(ctx_.store.ClearVaultPassword());
  ctx_.emit(Event::VaultChanged);
  return Ok();
}

}  // namespace velmora
