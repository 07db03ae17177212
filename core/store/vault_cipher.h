#pragma once
// Encryption of vault passwords at rest.
//
// Stored form of an encrypted password (the text of the vault.password column):
//   "velmora:v1:" + base64( nonce[12] || ciphertext || tag[16] )
// AES-256-GCM with the 32-byte per-user key, a fresh random nonce for every value, and the
// marker text "velmora:v1:" as additional authenticated data, so a value cannot be moved to
// another format version unnoticed. A text without the marker is a password written in the
// clear by an earlier version.

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::vault_cipher {

inline constexpr std::string_view kMarker = "velmora:v1:";
inline constexpr std::size_t kKeySize = 32;

// True when the stored text carries the marker (whether or not it can be decrypted).
bool IsEncrypted(std::string_view stored);

// The stored form of a password. Fails on a key that is not 32 bytes or a failure of the
// random source or the cipher.
Result<std::string> Encrypt(std::string_view key, std::string_view password);

// The password of a stored form made by Encrypt. Fails on a missing marker, a damaged value
// or another key (the tag does not verify).
Result<std::string> Decrypt(std::string_view key, std::string_view stored);

}  // namespace velmora::vault_cipher
