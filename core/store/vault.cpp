// The password vault: per-profile entries in panel.db with passwords encrypted at rest, and
// the program-wide lock password's verifier under the key "vault_pw".
#include "core/store/vault.h"

#include <memory>
#include <optional>

#include "core/base/crypto.h"
#include "core/base/text.h"
#include "core/store/ordering.h"
#include "core/store/rows.h"
#include "core/store/store.h"
#include "core/store/vault_cipher.h"

namespace velmora {

namespace {

constexpr int kDerivationRounds = 50000;
constexpr std::size_t kSaltSize = 16;
constexpr const char* kLockKey = "vault_pw";

// SHA-256(salt || password), then kDerivationRounds times SHA-256(salt || previous).
Result<std::string> hashVaultPW(std::string_view salt, std::string_view password) {
  auto round = [&](std::string_view input) {
    crypto::Sha256 h;
    h.Add(salt);
    h.Add(input);
    return h.Finish();
  };
  std::string digest = round(password);
  for (int i = 0; i < kDerivationRounds; ++i) digest = round(digest);
  return digest;
}

Result<std::string> vaultKey(VaultKeySource* keys) {
  if (!keys) return Fail("ключ шифрования паролей недоступен");
  return keys->Key();
}

// Whether a stored value can be turned back into the password with this user's key. Plain
// values of earlier versions and the empty text always can.
bool readable(VaultKeySource* keys, const std::string& stored) {
  if (!vault_cipher::IsEncrypted(stored)) return true;
  auto key = vaultKey(keys);
  return key && vault_cipher::Decrypt(*key, stored).has_value();
}

}  // namespace

Result<std::vector<VaultEntry>> Store::ListVault(std::int64_t profileId) {
  auto entries = db_->With([&](Conn& c) {
    return ReadAll(
        c,
        [](const Stmt& s) {
          return VaultEntry{
              s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), static_cast<int>(s.Int(6))};
        },
        "SELECT id, profile_id, resource, login, password, comment, sort_order FROM vault WHERE profile_id = "
        "? "
        "ORDER BY sort_order, id",
        profileId);
  });
  if (!entries) return entries;
  // The key is asked for (outside the database lock) only when an encrypted value is there.
  std::optional<Result<std::string>> key;
  for (auto& entry : *entries) {
    if (!vault_cipher::IsEncrypted(entry.Password)) continue;
    if (!key) key = vaultKey(vaultKeys_);
    auto plain = *key ? vault_cipher::Decrypt(**key, entry.Password) : Fail(key->error());
    if (plain) {
      entry.Password = std::move(*plain);
    } else {
      entry.Password.clear();
      entry.PasswordUnreadable = true;
    }
  }
  return entries;
}

// A password is never written in the clear and never lost by a save that did not change it:
// an empty password on an entry whose stored value cannot be read keeps that value.
Result<std::int64_t> Store::SaveVaultEntry(const VaultEntry& entry) {
  const std::string resource = Trim(entry.Resource);
  if (resource.empty()) return Fail("укажите ресурс");

  std::optional<std::string> stored;  // nothing: the column keeps its value
  if (!entry.Password.empty()) {
    auto key = vaultKey(vaultKeys_);
    if (!key) return Fail(key.error().wrap("не удалось зашифровать пароль"));
    auto sealed = vault_cipher::Encrypt(*key, entry.Password);
    if (!sealed) return Fail(sealed.error().wrap("не удалось зашифровать пароль"));
    stored = std::move(*sealed);
  } else if (entry.ID == 0) {
    stored = "";
  } else {
    auto current = db_->With([&](Conn& c) -> Result<std::string> {
      auto stmt = c.Query("SELECT password FROM vault WHERE id = ?", entry.ID);
      if (!stmt) return Fail(stmt.error());
      auto row = stmt->Step();
      if (!row) return Fail(row.error());
      return *row ? stmt->Text(0) : std::string();
    });
    if (!current) return Fail(current.error());
    if (!entry.PasswordUnreadable && readable(vaultKeys_, *current)) stored = "";
  }

  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    if (entry.ID != 0) {
      if (stored)
        VELMORA_TRY(c.Run("UPDATE vault SET resource = ?, login = ?, password = ?, comment = ? WHERE id = ?",
                          resource, entry.Login, *stored, entry.Comment, entry.ID));
      else
        VELMORA_TRY(c.Run("UPDATE vault SET resource = ?, login = ?, comment = ? WHERE id = ?", resource,
                          entry.Login, entry.Comment, entry.ID));
      return entry.ID;
    }
    const std::int64_t order =
        NextSortOrder(c, "SELECT MAX(sort_order) FROM vault WHERE profile_id = ?", entry.ProfileID);
    VELMORA_TRY(
        c.Run("INSERT INTO vault(profile_id, resource, login, password, comment, sort_order) VALUES(?, ?, ?, "
              "?, ?, ?)",
              entry.ProfileID, resource, entry.Login, *stored, entry.Comment, order));
    return c.LastInsertId();
  });
}

Status Store::DeleteVaultEntry(std::int64_t id) {
  return db_->With([&](Conn& c) { return c.Run("DELETE FROM vault WHERE id = ?", id); });
}

Status Store::MoveVaultEntry(std::int64_t id, int step) {
  return db_->With([&](Conn& c) { return MoveRow(c, "vault", "profile_id", id, step, "запись не найдена"); });
}

// Every profile's entries; the lock is the caller's to clear.
Status Store::WipeVault() {
  return db_->With([](Conn& c) { return c.Run("DELETE FROM vault"); });
}

Result<bool> Store::VaultLockEnabled() {
  auto verifier = GetKV(kLockKey);
  if (!verifier) return Fail(verifier.error());
  return !verifier->empty();
}

Status Store::SetVaultPassword(const std::string& password) {
  if (password.empty()) return Fail("пароль не может быть пустым");
  auto salt = crypto::RandomBytes(kSaltSize);
  if (!salt) return Fail(salt.error());
  auto hash = hashVaultPW(*salt, password);
  if (!hash) return Fail(hash.error());
  return SetKV(kLockKey, HexEncode(*salt) + ":" + HexEncode(*hash));
}

// No lock and a damaged verifier read as a wrong password; a failing read is an error.
Result<bool> Store::CheckVaultPassword(const std::string& password) {
  auto verifier = GetKV(kLockKey);
  if (!verifier) return Fail(verifier.error());
  const auto colon = verifier->find(':');
  if (colon == std::string::npos) return false;
  const auto salt = HexDecode(std::string_view(*verifier).substr(0, colon));
  const auto expected = HexDecode(std::string_view(*verifier).substr(colon + 1));
  if (!salt || !expected) return false;
  auto actual = hashVaultPW(*salt, password);
  return actual && crypto::EqualConstantTime(*actual, *expected);
}

Status Store::ClearVaultPassword() {
  return SetKV(kLockKey, "");
}

void to_json(Json& j, const VaultEntry& v) {
  j = Json{{"id", v.ID},
           {"profileId", v.ProfileID},
           {"resource", v.Resource},
           {"login", v.Login},
           {"password", v.Password},
           {"comment", v.Comment},
           {"sortOrder", v.SortOrder},
           {"passwordUnreadable", v.PasswordUnreadable}};
}

Status FromJson(const Json& j, VaultEntry& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "resource", v.Resource, "login", v.Login,
                    "password", v.Password, "comment", v.Comment, "sortOrder", v.SortOrder,
                    "passwordUnreadable", v.PasswordUnreadable);
}

}  // namespace velmora
