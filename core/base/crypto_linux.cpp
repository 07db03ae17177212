/*
 * Seals and opens values with AES-256-GCM, hashes with SHA-256, draws random bytes and compares
 * texts in constant time. Only the two GCM functions use OpenSSL: each checks its sizes, gets the
 * function table from libcrypto() and drives one CipherCtx through it. AesGcmSeal appends the tag
 * to the ciphertext and AesGcmOpen splits that same layout, so the two must change together. The
 * table is one shared constant object, while contexts and buffers belong to a single call.
 */
#include <glib.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <sys/random.h>

#include <cerrno>

#include "core/base/crypto.h"
#include "core/base/loaded_library.h"

namespace velmora::crypto {

namespace {

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

constexpr std::string_view kCipherFailed = "ошибка шифрования AES-GCM";
constexpr std::string_view kOpenFailed = "данные AES-GCM не проходят проверку";

// OpenSSL's libcrypto, opened when the vault first seals or opens a value. Linked, it costs
// every start its relocations (1.4 MiB of the program's memory) for a library most sessions
// never call.
class LibCrypto {
 public:
  LibCrypto() {
    auto& l = library_;
    // The chain stops at the first name that does not bind, so ready_ is true only when every
    // pointer below is set.
    ready_ = l.Bind(ctxNew, "EVP_CIPHER_CTX_new") && l.Bind(ctxFree, "EVP_CIPHER_CTX_free") &&
             l.Bind(ctxCtrl, "EVP_CIPHER_CTX_ctrl") && l.Bind(aes256gcm, "EVP_aes_256_gcm") &&
             l.Bind(encryptInit, "EVP_EncryptInit_ex") && l.Bind(encryptUpdate, "EVP_EncryptUpdate") &&
             l.Bind(encryptFinal, "EVP_EncryptFinal_ex") && l.Bind(decryptInit, "EVP_DecryptInit_ex") &&
             l.Bind(decryptUpdate, "EVP_DecryptUpdate") && l.Bind(decryptFinal, "EVP_DecryptFinal_ex");
  }
  LibCrypto(const LibCrypto&) = delete;
  LibCrypto& operator=(const LibCrypto&) = delete;

  // The library, or why it could not be opened.
  Result<const LibCrypto*> api() const {
    if (!ready_) return Fail("библиотека libcrypto не загружена: " + library_.Error());
    return this;
  }

  // decltype takes only the type from OpenSSL's header and needs no symbol at link time, so calls
  // stay type-checked without linking libcrypto.
  decltype(&::EVP_CIPHER_CTX_new) ctxNew = nullptr;
  decltype(&::EVP_CIPHER_CTX_free) ctxFree = nullptr;
  decltype(&::EVP_CIPHER_CTX_ctrl) ctxCtrl = nullptr;
  decltype(&::EVP_aes_256_gcm) aes256gcm = nullptr;
  decltype(&::EVP_EncryptInit_ex) encryptInit = nullptr;
  decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
  decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
  decltype(&::EVP_DecryptInit_ex) decryptInit = nullptr;
  decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
  decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;

 private:
  LoadedLibrary library_{"libcrypto.so.3"};
  bool ready_ = false;
};

Result<const LibCrypto*> libcrypto() {
  // Built once, by the first call, even when several threads arrive together. A failed load is
  // kept too: later calls fail without trying again.
  static const LibCrypto library;
  return library.api();
}

// A cipher context that frees itself.
class CipherCtx {
 public:
  // ctx_ is null when OpenSSL cannot allocate a context, so callers test get() before using it.
  explicit CipherCtx(const LibCrypto& lib) : lib_(lib), ctx_(lib.ctxNew()) {}
  ~CipherCtx() {
    if (ctx_) lib_.ctxFree(ctx_);
  }
  CipherCtx(const CipherCtx&) = delete;
  CipherCtx& operator=(const CipherCtx&) = delete;
  EVP_CIPHER_CTX* get() const { return ctx_; }

 private:
  const LibCrypto& lib_;
  EVP_CIPHER_CTX* ctx_;
};

}  // namespace

// GLib's SHA-256: always at hand, where OpenSSL's would open libcrypto for every backup and
// password check. It hashes a large data folder in tens of milliseconds.
struct Sha256::State {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  ~State() { g_checksum_free(checksum); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::Add(std::string_view data) {
  // The length is explicit, so zero bytes inside the data are hashed like others; GLib would take
  // -1 to mean a NUL-terminated string.
  g_checksum_update(state_->checksum, bytes(data), static_cast<gssize>(data.size()));
}

// Reading the digest closes the GLib checksum, so this must be the last call: no data can be added
// after it.
std::string Sha256::Finish() {
  std::string out(kSha256Size, '\0');
  // In: the room in the buffer. Out: the bytes GLib wrote, to which the result is then cut.
  gsize size = out.size();
  g_checksum_get_digest(state_->checksum, bytes(out), &size);
  out.resize(size);
  return out;
}

// The kernel's random source, as OpenSSL's own generator seeds itself from.
Result<std::string> RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // The kernel may return fewer bytes than asked for, so each pass requests only the rest,
    // written after what is already filled.
    const ssize_t got = ::getrandom(out.data() + filled, count - filled, 0);
    if (got < 0) {
      // A signal arrived before any bytes were delivered; this is no failure, and the same request
      // is repeated.
      if (errno == EINTR) continue;
      return Fail("не удалось получить случайные данные");
    }
    filled += static_cast<std::size_t>(got);
  }
  return out;
}

Result<std::string> AesGcmSeal(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view plain) {
  // OpenSSL receives the key and nonce as bare pointers and would read past the end of a shorter
  // one.
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize) return Fail(std::string(kCipherFailed));
  auto lib = libcrypto();
  if (!lib) return Fail(lib.error().message);
  const LibCrypto& c = **lib;
  CipherCtx ctx(c);
  std::string out(plain.size() + kGcmTagSize, '\0');
  int len = 0;
  // The order matters. The first init only picks the cipher, so that the nonce length can be set
  // before the second init supplies key and nonce. An update with a null output feeds the aad,
  // which is authenticated but not encrypted, and must come before the text.
  if (!ctx.get() || c.encryptInit(ctx.get(), c.aes256gcm(), nullptr, nullptr, nullptr) != 1 ||
      c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kGcmNonceSize), nullptr) != 1 ||
      c.encryptInit(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
      c.encryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1 ||
      c.encryptUpdate(ctx.get(), bytes(out), &len, bytes(plain), static_cast<int>(plain.size())) != 1)
    return Fail(std::string(kCipherFailed));
  int total = len;
  // GCM pads nothing, so this adds no bytes to the output, but it completes the tag that the next
  // call reads.
  if (c.encryptFinal(ctx.get(), bytes(out) + total, &len) != 1) return Fail(std::string(kCipherFailed));
  total += len;
  if (c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize), bytes(out) + total) != 1)
    return Fail(std::string(kCipherFailed));
  // For a 5-byte text the result is 5 + kGcmTagSize bytes: ciphertext first, then the tag.
  out.resize(static_cast<std::size_t>(total) + kGcmTagSize);
  return out;
}

Result<std::string> AesGcmOpen(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view sealed) {
  // The lower bound on sealed keeps the subtraction below from wrapping. A value of exactly
  // kGcmTagSize bytes passes: it is a sealed empty text.
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize || sealed.size() < kGcmTagSize)
    return Fail(std::string(kOpenFailed));
  auto lib = libcrypto();
  if (!lib) return Fail(lib.error().message);
  const LibCrypto& c = **lib;
  const std::string_view body = sealed.substr(0, sealed.size() - kGcmTagSize);
  // A copy, because OpenSSL's control call takes a pointer to non-const data.
  std::string tag(sealed.substr(body.size()));
  CipherCtx ctx(c);
  std::string plain(body.size(), '\0');
  int len = 0;
  // Mirrors the steps of AesGcmSeal, with the expected tag handed over before the final call. What
  // lands in plain is unverified until that call succeeds, so no path before it may return plain.
  if (!ctx.get() || c.decryptInit(ctx.get(), c.aes256gcm(), nullptr, nullptr, nullptr) != 1 ||
      c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kGcmNonceSize), nullptr) != 1 ||
      c.decryptInit(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
      c.decryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1 ||
      c.decryptUpdate(ctx.get(), bytes(plain), &len, bytes(body), static_cast<int>(body.size())) != 1 ||
      c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize), tag.data()) != 1)
    return Fail(std::string(kOpenFailed));
  int tail = 0;
  // The tag is checked here: another key or a changed byte fails.
  if (c.decryptFinal(ctx.get(), bytes(plain) + len, &tail) != 1) return Fail(std::string(kOpenFailed));
  plain.resize(static_cast<std::size_t>(len + tail));
  return plain;
}

bool EqualConstantTime(std::string_view a, std::string_view b) {
  // Only the length can end the comparison early; for equal lengths the time does not depend on
  // where the bytes differ.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velmora::crypto
