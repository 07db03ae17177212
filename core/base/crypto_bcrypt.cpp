// Windows' Cryptography API: Next Generation (bcrypt.dll), the system's own SHA-256, random
// source and AES-GCM.
#include <windows.h>
#include <bcrypt.h>

#include <fmt/format.h>

#include "core/base/crypto.h"

namespace velmora::crypto {

namespace {

constexpr std::string_view kCipherFailed = "ошибка шифрования AES-GCM";
// Every refusal of AesGcmOpen gives this one text, so a wrong key is not told apart from a changed
// byte.
constexpr std::string_view kOpenFailed = "данные AES-GCM не проходят проверку";

// NTSTATUS is signed: success and informational codes are zero or above, warnings and errors are
// negative.
bool ok(NTSTATUS status) { return status >= 0; }

PUCHAR bytes(std::string_view s) {
  // BCrypt takes its inputs through non-const pointers but does not write them.
  return reinterpret_cast<PUCHAR>(const_cast<char*>(s.data()));
}
// A non-const std::string binds here exactly, so output buffers take this overload and string_view
// inputs the one above.
PUCHAR bytes(std::string& s) { return reinterpret_cast<PUCHAR>(s.data()); }
ULONG size(std::string_view s) { return static_cast<ULONG>(s.size()); }

// An algorithm provider opened once for the program's life (providers are thread-safe).
BCRYPT_ALG_HANDLE provider(LPCWSTR algorithm, LPCWSTR chaining) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!ok(BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, 0))) return nullptr;
  // SHA-256 passes null, having no chaining mode. The property's length is in bytes and counts the
  // closing zero, hence the + 1.
  if (chaining &&
      !ok(BCryptSetProperty(handle, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining)),
                            static_cast<ULONG>((wcslen(chaining) + 1) * sizeof(wchar_t)), 0))) {
    BCryptCloseAlgorithmProvider(handle, 0);
    return nullptr;
  }
  return handle;
}

BCRYPT_ALG_HANDLE sha256Provider() {
  // Opened on the first call; the language runs this initialisation once even when threads race
  // for it. A failure is kept as null and not tried again.
  static const BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA256_ALGORITHM, nullptr);
  return handle;
}

BCRYPT_ALG_HANDLE aesGcmProvider() {
  static const BCRYPT_ALG_HANDLE handle = provider(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_GCM);
  return handle;
}

struct KeyCloser {
  void operator()(void* key) const { BCryptDestroyKey(key); }
};
using Key = std::unique_ptr<void, KeyCloser>;

// Null stands for any failure, and the callers turn it into their own message. The size is checked
// because BCrypt also takes keys of 16 and 24 bytes, which would silently give AES-128 or AES-192.
Key gcmKey(std::string_view key) {
  BCRYPT_KEY_HANDLE handle = nullptr;
  if (!aesGcmProvider() || key.size() != kAesKeySize ||
      !ok(BCryptGenerateSymmetricKey(aesGcmProvider(), &handle, nullptr, 0, bytes(key), size(key), 0)))
    return Key(nullptr);
  return Key(handle);
}

// The result only points at the nonce, the aad and the tag, so all three must outlive the cipher
// call. Encryption writes the tag through its pointer; decryption reads the expected one from
// there.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO gcmInfo(std::string_view nonce, std::string_view aad, PUCHAR tag) {
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  // Sets the size and version fields by which BCrypt recognises the structure and clears the
  // others.
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = bytes(nonce);
  info.cbNonce = size(nonce);
  info.pbAuthData = aad.empty() ? nullptr : bytes(aad);
  info.cbAuthData = size(aad);
  info.pbTag = tag;
  info.cbTag = static_cast<ULONG>(kGcmTagSize);
  return info;
}

}  // namespace

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (sha256Provider()) BCryptCreateHash(sha256Provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() {
  if (state_->hash) BCryptDestroyHash(state_->hash);
}

void Sha256::Add(std::string_view data) {
  // BCryptHashData takes at most 4 GiB a call.
  while (!data.empty()) {
    // Slices of at most 1 GiB keep each length within ULONG: 2.5 GiB goes in as 1, 1 and 0.5.
    const std::string_view part = data.substr(0, 1u << 30);
    BCryptHashData(state_->hash, bytes(part), size(part), 0);
    data.remove_prefix(part.size());
  }
}

std::string Sha256::Finish() {
  std::string out(kSha256Size, '\0');
  BCryptFinishHash(state_->hash, bytes(out), size(out), 0);
  return out;
}

Result<std::string> RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  // BCrypt wants a null algorithm handle together with this flag, so no provider is opened.
  if (!ok(BCryptGenRandom(nullptr, bytes(out), size(out), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return Fail("не удалось получить случайные данные");
  return out;
}

Result<std::string> AesGcmSeal(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view plain) {
  if (nonce.size() != kGcmNonceSize) return Fail(std::string(kCipherFailed));
  const Key k = gcmKey(key);
  if (!k) return Fail(std::string(kCipherFailed));
  std::string out(plain.size() + kGcmTagSize, '\0');
  // One buffer takes both results: 100 plain bytes make 116, with the ciphertext at offset 0 and
  // the tag at offset 100.
  auto info = gcmInfo(nonce, aad, bytes(out) + plain.size());
  ULONG written = 0;
  // The nonce travels in `info`, so the separate IV stays null. Comparing `written` with the full
  // length also fails a text of 4 GiB or more, whose size ULONG cannot hold.
  if (!ok(BCryptEncrypt(k.get(), plain.empty() ? nullptr : bytes(plain), size(plain), &info, nullptr, 0,
                        plain.empty() ? nullptr : bytes(out), size(plain), &written, 0)) ||
      written != plain.size())
    return Fail(std::string(kCipherFailed));
  return out;
}

Result<std::string> AesGcmOpen(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view sealed) {
  // Anything shorter than a tag has to be refused first, or the subtraction for `body` would wrap
  // around. Of 116 sealed bytes, 100 are the body and the last 16 the tag.
  if (nonce.size() != kGcmNonceSize || sealed.size() < kGcmTagSize) return Fail(std::string(kOpenFailed));
  const Key k = gcmKey(key);
  if (!k) return Fail(std::string(kOpenFailed));
  const std::string_view body = sealed.substr(0, sealed.size() - kGcmTagSize);
  std::string tag(sealed.substr(body.size()));
  if (body.empty()) {
    // With no ciphertext some BCrypt implementations (Wine's) return success without checking
    // the tag. GCM is deterministic: sealing nothing again gives the one right tag.
    auto expected = AesGcmSeal(key, nonce, aad, {});
    if (!expected || !EqualConstantTime(*expected, tag)) return Fail(std::string(kOpenFailed));
    return std::string();
  }
  auto info = gcmInfo(nonce, aad, bytes(tag));
  std::string plain(body.size(), '\0');
  ULONG written = 0;
  // The tag is checked here: another key or a changed byte fails.
  if (!ok(BCryptDecrypt(k.get(), body.empty() ? nullptr : bytes(body), size(body), &info, nullptr, 0,
                        body.empty() ? nullptr : bytes(plain), size(body), &written, 0)) ||
      written != body.size())
    return Fail(std::string(kOpenFailed));
  return plain;
}

bool EqualConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Collects the differing bits of all positions instead of stopping at the first. As a volatile
  // it is read and written every round, so the compiler cannot end the loop early.
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}

}  // namespace velmora::crypto
