/*
 * Converts one vault password to its marked text form and back, using a key the caller passes on
 * every call; nothing is kept between calls. Both directions check the key's length before any
 * cipher work. Decrypt refuses text without the marker, so a caller that may hold clear text has
 * to sort it out with IsEncrypted first.
 */
#include "core/store/vault_cipher.h"

#include "core/base/crypto.h"
#include "core/base/text.h"

namespace velmora::vault_cipher {

namespace {

constexpr std::string_view kCipherFailed = "ошибка шифрования пароля";
constexpr std::string_view kUnreadable = "пароль не удаётся расшифровать";

}  // namespace

bool IsEncrypted(std::string_view stored) {
  return stored.starts_with(kMarker);
}

// Stored as the marker and the Base64 of nonce || ciphertext || tag, the marker authenticated
// with the text.
Result<std::string> Encrypt(std::string_view key, std::string_view password) {
  if (key.size() != kKeySize) return Fail("ключ шифрования паролей имеет неверную длину");
  auto nonce = crypto::RandomBytes(crypto::kGcmNonceSize);
  if (!nonce) return Fail(nonce.error());
  auto sealed = crypto::AesGcmSeal(key, *nonce, kMarker, password);
  if (!sealed) return Fail(std::string(kCipherFailed));
  return std::string(kMarker) + Base64Encode(*nonce + *sealed);
}

Result<std::string> Decrypt(std::string_view key, std::string_view stored) {
  if (key.size() != kKeySize || !IsEncrypted(stored)) return Fail(std::string(kUnreadable));
  const auto decoded = Base64Decode(stored.substr(kMarker.size()));
  // Keeps the cuts below within the data: the shortest valid value is 12 + 16 = 28 bytes, the
  // nonce and tag of an empty password.
  if (!decoded || decoded->size() < crypto::kGcmNonceSize + crypto::kGcmTagSize) return Fail(std::string(kUnreadable));
  const std::string_view raw = *decoded;
  // Another key or a changed byte fails the tag.
  auto password = crypto::AesGcmOpen(key, raw.substr(0, crypto::kGcmNonceSize), kMarker, raw.substr(crypto::kGcmNonceSize));
  if (!password) return Fail(std::string(kUnreadable));
  return std::move(*password);
}

}  // namespace velmora::vault_cipher
