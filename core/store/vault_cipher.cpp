#include "core/store/vault_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "core/base/text.h"

namespace velmora::vault_cipher {

namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr int kNonceLen = static_cast<int>(kNonceSize);
constexpr int kTagLen = static_cast<int>(kTagSize);

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

constexpr std::string_view kCipherFailed = "ошибка шифрования пароля";
constexpr std::string_view kUnreadable = "пароль не удаётся расшифровать";

}  // namespace

bool IsEncrypted(std::string_view stored) {
  return stored.starts_with(kMarker);
}

Result<std::string> Encrypt(std::string_view key, std::string_view password) {
  if (key.size() != kKeySize) return Fail("ключ шифрования паролей имеет неверную длину");
  std::string nonce(kNonceSize, '\0');
  if (RAND_bytes(bytes(nonce), kNonceLen) != 1) return Fail("не удалось получить случайные данные");

  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string out = nonce;
  out.resize(kNonceSize + password.size() + kTagSize);
  int len = 0;
  int total = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(kMarker), static_cast<int>(kMarker.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes(out) + kNonceSize, &len, bytes(password),
                        static_cast<int>(password.size())) != 1)
    return Fail(std::string(kCipherFailed));
  total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + kNonceSize + static_cast<std::size_t>(total), &len) != 1)
    return Fail(std::string(kCipherFailed));
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen,
                          bytes(out) + kNonceSize + static_cast<std::size_t>(total)) != 1)
    return Fail(std::string(kCipherFailed));
  out.resize(kNonceSize + static_cast<std::size_t>(total) + kTagSize);
  return std::string(kMarker) + Base64Encode(out);
}

Result<std::string> Decrypt(std::string_view key, std::string_view stored) {
  if (key.size() != kKeySize || !IsEncrypted(stored)) return Fail(std::string(kUnreadable));
  const auto decoded = Base64Decode(stored.substr(kMarker.size()));
  if (!decoded || decoded->size() < kNonceSize + kTagSize) return Fail(std::string(kUnreadable));
  const std::string& raw = *decoded;
  const std::string_view nonce = std::string_view(raw).substr(0, kNonceSize);
  const std::string_view body = std::string_view(raw).substr(kNonceSize, raw.size() - kNonceSize - kTagSize);
  std::string tag(raw.substr(raw.size() - kTagSize));

  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string password(body.size(), '\0');
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(kMarker), static_cast<int>(kMarker.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), bytes(password), &len, bytes(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) != 1)
    return Fail(std::string(kUnreadable));
  int tail = 0;
  // The tag is checked here: another key or a changed byte fails.
  if (EVP_DecryptFinal_ex(ctx.get(), bytes(password) + static_cast<std::size_t>(len), &tail) != 1)
    return Fail(std::string(kUnreadable));
  password.resize(static_cast<std::size_t>(len + tail));
  return password;
}

}  // namespace velmora::vault_cipher
