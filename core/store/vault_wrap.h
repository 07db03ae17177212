#pragma once
// The vault's data key wrapped under the lock password.
//
// Stored form (the value of "vault_lock" in the key-value table of panel.db, so that a backup
// carries it):
//   {"kdf":"argon2id13","ops":<opslimit>,"mem":<memlimit bytes>,
//    "salt":base64(16 bytes),"nonce":base64(12 bytes),"key":base64(ciphertext[32] || tag[16])}
// The wrapping key is Argon2id(password, salt, ops, mem) from libsodium's crypto_pwhash; the
// data key is sealed under it with AES-256-GCM, the parameters authenticated as the additional
// data so that a changed parameter fails like a wrong password instead of deriving differently.
//
// Thread contract: every function may be called from any thread; the derivation runs on the
// caller's thread and takes about half a second with the default parameters.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::vault_wrap {

// Argon2id's cost: passes over the memory and the memory in bytes.
struct KdfParams {
  unsigned long long ops = 3;
  std::size_t mem = std::size_t{128} << 20;
};

// Measured at 0.25–1 s on the panel's two-core reference machine (bench/vault_unlock_bench).
inline constexpr KdfParams kDefaultKdf{};

// A 32-byte key held in memory and wiped when dropped.
class SecretKey {
 public:
  SecretKey() = default;
  explicit SecretKey(std::string bytes) : bytes_(std::move(bytes)) {}
  ~SecretKey() { Wipe(); }
  SecretKey(SecretKey&& other) noexcept : bytes_(std::move(other.bytes_)) { other.Wipe(); }
  SecretKey& operator=(SecretKey&& other) noexcept;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;

  [[nodiscard]] bool Empty() const { return bytes_.empty(); }
  [[nodiscard]] const std::string& Bytes() const { return bytes_; }
  // Overwrites the bytes with zeros (sodium_memzero, which the compiler cannot drop) and
  // empties the key.
  void Wipe();

 private:
  std::string bytes_;
};

// The stored form of `key` wrapped under `password` with a fresh salt and nonce. Fails on an
// empty password, a key that is not 32 bytes, or a failure of the random source, the
// derivation (too little memory) or the cipher.
Result<std::string> Wrap(std::string_view key, std::string_view password, KdfParams params = kDefaultKdf);

// The data key of a stored form: the key; nothing when the password is wrong (the tag does
// not verify); an error ("ключ хранилища повреждён") when the stored form cannot be read or
// names parameters out of bounds, or the derivation fails.
Result<std::optional<SecretKey>> Unwrap(std::string_view stored, std::string_view password);

// Whether the stored form is one Wrap makes (parses, with parameters within bounds).
bool WellFormed(std::string_view stored);

}  // namespace velmora::vault_wrap
