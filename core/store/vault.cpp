// The password vault: per-profile entries in panel.db with passwords encrypted at rest, and
// the program-wide lock password, which keeps the data key wrapped under "vault_lock".
#include "core/store/vault.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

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
constexpr const char* kLockKey = "vault_pw";       // the verifier of earlier versions
constexpr const char* kWrappedKey = "vault_lock";  // the data key wrapped under the password
constexpr std::string_view kVaultLocked = "хранилище заблокировано";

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

// Whether the password matches a verifier of an earlier version ("salt:hash" in hex); a damaged
// verifier matches nothing.
bool checkVerifier(std::string_view verifier, const std::string& password) {
  const auto colon = verifier.find(':');
  if (colon == std::string::npos) return false;
  const auto salt = HexDecode(verifier.substr(0, colon));
  const auto expected = HexDecode(verifier.substr(colon + 1));
  if (!salt || !expected) return false;
  auto actual = hashVaultPW(*salt, password);
  return actual && crypto::EqualConstantTime(*actual, *expected);
}

// Every encrypted password decrypted with `from` and encrypted again with `to`; a value that
// `from` does not open is left as it is.
Status reencryptVault(Conn& c, const std::string& from, const std::string& to) {
  auto rows = ReadAll(
      c, [](const Stmt& s) { return std::pair<std::int64_t, std::string>(s.Int(0), s.Text(1)); },
      "SELECT id, password FROM vault WHERE password <> ''");
  if (!rows) return Fail(rows.error());
  for (const auto& [id, stored] : *rows) {
    if (!vault_cipher::IsEncrypted(stored)) continue;
    auto plain = vault_cipher::Decrypt(from, stored);
    if (!plain) continue;
    auto sealed = vault_cipher::Encrypt(to, *plain);
    if (!sealed) return Fail(sealed.error());
    VELMORA_TRY(c.Run("UPDATE vault SET password = ? WHERE id = ?", *sealed, id));
  }
  return Ok();
}

// The two forms of a lock as stored: the wrapped key and an earlier version's verifier.
struct StoredLock {
  std::string wrapped;
  std::string verifier;
};

Result<StoredLock> readLock(Store& store) {
  auto values = store.GetKVs({kWrappedKey, kLockKey});
  if (!values) return Fail(values.error());
  StoredLock lock;
  if (auto it = values->find(kWrappedKey); it != values->end()) lock.wrapped = it->second;
  if (auto it = values->find(kLockKey); it != values->end()) lock.verifier = it->second;
  return lock;
}

Result<std::string> vaultKey(VaultKeySource* keys) {
  if (!keys) return Fail("ключ шифрования паролей недоступен");
  return keys->Key();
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
    if (!key) key = vaultDataKey();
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
    auto key = vaultDataKey();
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
    if (!entry.PasswordUnreadable && vaultReadable(*current)) stored = "";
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

// Whether a stored value can be turned back into the password with the data key. Plain
// values of earlier versions and the empty text always can.
bool Store::vaultReadable(const std::string& stored) {
  if (!vault_cipher::IsEncrypted(stored)) return true;
  auto key = vaultDataKey();
  return key && vault_cipher::Decrypt(*key, stored).has_value();
}

// ---- the lock ----
//
// With the lock on, "vault_lock" holds the data key wrapped under the lock password and the
// system's key store holds no key: the data key exists in the clear only in vaultKey_, from
// an unlock until the vault locks. Earlier versions kept a verifier of the password under
// "vault_pw" beside a key in the system's store; such a lock is upgraded at its first unlock.

Result<bool> Store::VaultLockEnabled() {
  auto stored = readLock(*this);
  if (!stored) return Fail(stored.error());
  return !stored->wrapped.empty() || !stored->verifier.empty();
}

bool Store::VaultLocked() {
  std::lock_guard lock(vaultMu_);
  if (!vaultKey_.Empty()) return false;
  auto enabled = VaultLockEnabled();
  return !enabled || *enabled;  // a lock that cannot be read keeps the vault shut
}

bool Store::LockVault() {
  std::lock_guard lock(vaultMu_);
  const bool held = !vaultKey_.Empty();
  vaultKey_.Wipe();
  return held;
}

Result<std::string> Store::vaultDataKey() {
  std::lock_guard lock(vaultMu_);
  if (!vaultKey_.Empty()) return vaultKey_.Bytes();
  auto wrapped = GetKV(kWrappedKey);
  if (!wrapped) return Fail(wrapped.error());
  if (!wrapped->empty()) return Fail(std::string(kVaultLocked));
  return vaultKey(vaultKeys_);
}

// Under vaultMu_. Stores `key` wrapped under the password in place of any earlier lock and
// takes it out of the system's store; when that fails, the lock is put back as it was and the
// key returned to the store, so a lock never looks on while the key still lies in the open.
Status Store::sealVaultKey(const std::string& key, const std::string& password, const std::string& previousVerifier) {
  auto wrapped = vault_wrap::Wrap(key, password, vaultKdf_);
  if (!wrapped) return Fail(wrapped.error());
  VELMORA_TRY(db_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      VELMORA_TRY(WriteKV(c, kWrappedKey, *wrapped));
      return WriteKV(c, kLockKey, "");
    });
  }));
  if (!vaultKeys_) return Ok();
  if (auto forgot = vaultKeys_->Forget(); !forgot) {
    (void)db_->With([&](Conn& c) {
      return c.Transaction([&]() -> Status {
        VELMORA_TRY(WriteKV(c, kWrappedKey, ""));
        return WriteKV(c, kLockKey, previousVerifier);
      });
    });
    (void)vaultKeys_->Adopt(key);
    return Fail(forgot.error().wrap("не удалось убрать ключ из системного хранилища"));
  }
  return Ok();
}

Status Store::SetVaultPassword(const std::string& password) {
  if (password.empty()) return Fail("пароль не может быть пустым");
  std::lock_guard lock(vaultMu_);
  auto stored = readLock(*this);
  if (!stored) return Fail(stored.error());
  const auto& [wrapped, verifier] = *stored;
  if (!wrapped.empty() || !verifier.empty()) {
    if (vaultKey_.Empty()) return Fail(std::string(kVaultLocked));
    if (wrapped.empty()) return sealVaultKey(vaultKey_.Bytes(), password, verifier);
    // A new password for a lock that is on: the key in memory is wrapped anew.
    auto rewrapped = vault_wrap::Wrap(vaultKey_.Bytes(), password, vaultKdf_);
    if (!rewrapped) return Fail(rewrapped.error());
    return SetKV(kWrappedKey, *rewrapped);
  }
  auto key = vaultKey(vaultKeys_);
  if (!key) return Fail(key.error());
  VELMORA_TRY(sealVaultKey(*key, password, ""));
  vaultKey_ = vault_wrap::SecretKey(std::move(*key));
  return Ok();
}

Result<bool> Store::UnlockVault(const std::string& password) {
  std::lock_guard lock(vaultMu_);
  auto stored = readLock(*this);
  if (!stored) return Fail(stored.error());
  const auto& [wrapped, verifier] = *stored;
  if (!wrapped.empty()) {
    auto key = vault_wrap::Unwrap(wrapped, password);
    if (!key) return Fail(key.error());
    if (!*key) return false;
    vaultKey_ = std::move(**key);
    return true;
  }
  if (verifier.empty()) return true;  // no lock
  if (!checkVerifier(verifier, password)) return false;
  // A lock of an earlier version: its key still lies in the system's store. It moves under
  // the password now; if that fails, this unlock still opens and the next one tries again.
  auto key = vaultKey(vaultKeys_);
  if (!key) return Fail(key.error());
  (void)sealVaultKey(*key, password, verifier);
  vaultKey_ = vault_wrap::SecretKey(std::move(*key));
  return true;
}

// No lock and a damaged lock read as a wrong password; a failing read is an error.
Result<bool> Store::CheckVaultPassword(const std::string& password) {
  auto stored = readLock(*this);
  if (!stored) return Fail(stored.error());
  if (!stored->wrapped.empty()) {
    auto key = vault_wrap::Unwrap(stored->wrapped, password);
    return key && key->has_value();
  }
  return checkVerifier(stored->verifier, password);
}

Result<bool> Store::DisableVaultLock(const std::string& password) {
  std::lock_guard lock(vaultMu_);
  auto stored = readLock(*this);
  if (!stored) return Fail(stored.error());
  const auto& [wrapped, verifier] = *stored;
  if (wrapped.empty()) {
    if (!checkVerifier(verifier, password)) return false;
    VELMORA_TRY(SetKV(kLockKey, ""));
    return true;
  }
  auto key = vault_wrap::Unwrap(wrapped, password);
  if (!key) return Fail(key.error());
  if (!*key) return false;
  const std::string& data = (*key)->Bytes();
  if (!vaultKeys_) return Fail("ключ шифрования паролей недоступен");
  auto held = vaultKeys_->Adopt(data);
  if (!held) return Fail(held.error().wrap("не удалось вернуть ключ в системное хранилище"));
  // On another machine or account (a restored backup) the system's store already holds a key
  // of its own: the passwords move to it, in the same transaction that removes the lock.
  VELMORA_TRY(db_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      if (*held != data) VELMORA_TRY(reencryptVault(c, data, *held));
      VELMORA_TRY(WriteKV(c, kWrappedKey, ""));
      return WriteKV(c, kLockKey, "");
    });
  }));
  vaultKey_.Wipe();
  return true;
}

Status Store::ClearVaultPassword() {
  std::lock_guard lock(vaultMu_);
  VELMORA_TRY(db_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      VELMORA_TRY(WriteKV(c, kWrappedKey, ""));
      return WriteKV(c, kLockKey, "");
    });
  }));
  vaultKey_.Wipe();
  return Ok();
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
