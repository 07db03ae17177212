#pragma once
// The few cryptographic primitives the core uses, from the system's libraries: on Linux
// (crypto_linux.cpp) GLib's SHA-256, the kernel's random source, libsodium's comparison and
// OpenSSL's AES-GCM; on Windows BCrypt (crypto_bcrypt.cpp). Callers keep their own formats;
// this only hashes, draws random bytes and seals with AES-256-GCM.
//
// Thread contract: every function may be called from any thread; a Sha256 belongs to one
// thread at a time.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::crypto {

inline constexpr std::size_t kSha256Size = 32;
inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

// A running SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(std::string_view bytes);
  // The 32 bytes of the digest; the hash cannot be added to afterwards.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// SHA-256 of the bytes, 32 raw bytes.
inline std::string Sha256Of(std::string_view bytes) {
  Sha256 hash;
  hash.Add(bytes);
  return hash.Finish();
}

// `count` bytes from the system's secure random source.
Result<std::string> RandomBytes(std::size_t count);

// AES-256-GCM with a 12-byte nonce: the ciphertext (as long as the plain text) followed by the
// 16-byte tag. `aad` is authenticated, not encrypted.
Result<std::string> AesGcmSeal(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view plain);
// The reverse of AesGcmSeal: `sealed` is ciphertext then tag. Fails when the key, the nonce, the
// aad or a byte differ.
Result<std::string> AesGcmOpen(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view sealed);

// Whether the two are equal, in a time that does not depend on where they differ.
bool EqualConstantTime(std::string_view a, std::string_view b);

}  // namespace velmora::crypto
