/*
 * Seals a 32-byte key under one derived from a password and writes the result as JSON, together
 * with everything but the password needed to derive that key again. Wrap checks its input, draws
 * salt and nonce, derives, then seals; Unwrap parses, derives, then opens. The checks on stored
 * text sit in parse, so WellFormed can answer without paying for a derivation. Both directions
 * share withinBounds, so Wrap never writes parameters that parse would refuse.
 */
#include "core/store/vault_wrap.h"

#include <sodium.h>

#include "core/base/crypto.h"
#include "core/base/json.h"
#include "core/base/text.h"

namespace velmora::vault_wrap {

namespace {

constexpr std::string_view kKdfName = "argon2id13";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSaltSize = crypto_pwhash_SALTBYTES;
constexpr std::string_view kDamaged = "ключ хранилища повреждён";
// A stored form is outside input (a backup may come from anywhere): its cost is bounded so
// that it cannot make the panel spend minutes or gigabytes on one try.
constexpr unsigned long long kMaxOps = 16;
// 1 GiB, eight times the default of 128 MiB.
constexpr std::size_t kMaxMem = std::size_t{1} << 30;

// The local static runs sodium_init once even when threads arrive together, and keeps the result:
// a failed start stays failed until the process ends.
Status ensureSodium() {
  static const int ready = sodium_init();
  if (ready < 0) return Fail("не удалось запустить библиотеку libsodium");
  return Ok();
}

bool withinBounds(const KdfParams& p) {
  return p.ops >= crypto_pwhash_OPSLIMIT_MIN && p.ops <= kMaxOps && p.mem >= crypto_pwhash_MEMLIMIT_MIN &&
         p.mem <= kMaxMem;
}

// Wrap and Unwrap must build the same bytes here; the defaults give
// "velmora-vault-key:argon2id13:3:134217728". Any change to this text makes every key already
// stored fail to open, as if the password were wrong.
std::string additionalData(const KdfParams& p) {
  return "velmora-vault-key:" + std::string(kKdfName) + ":" + std::to_string(p.ops) + ":" + std::to_string(p.mem);
}

// The salt must hold kSaltSize bytes, since crypto_pwhash takes no salt length: Wrap draws that
// many and parse checks for it.
Result<SecretKey> derive(std::string_view password, std::string_view salt, const KdfParams& p) {
  VELMORA_TRY(ensureSodium());
  std::string out(kKeySize, '\0');
  if (crypto_pwhash(reinterpret_cast<unsigned char*>(out.data()), out.size(), password.data(), password.size(),
                    reinterpret_cast<const unsigned char*>(salt.data()), p.ops, p.mem,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return Fail("не удалось получить ключ из пароля: не хватает памяти");
  return SecretKey(std::move(out));
}

struct Parsed {
  KdfParams params;
  std::string salt;
  std::string nonce;
  std::string sealed;
};

std::optional<Parsed> parse(std::string_view stored) {
  auto json = ParseJson(stored);
  if (!json || !json->is_object()) return std::nullopt;
  const Json& j = *json;
  auto text = [&](const char* key) -> std::optional<std::string> {
    const Json* v = FindKey(j, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
  };
  // A negative, fractional or quoted number is refused here instead of being converted.
  auto number = [&](const char* key) -> std::optional<unsigned long long> {
    const Json* v = FindKey(j, key);
    if (!v || !v->is_number_unsigned()) return std::nullopt;
    return v->get<unsigned long long>();
  };
  const auto kdf = text("kdf");
  const auto ops = number("ops");
  const auto mem = number("mem");
  const auto salt = text("salt");
  const auto nonce = text("nonce");
  const auto key = text("key");
  if (!kdf || *kdf != kKdfName || !ops || !mem || !salt || !nonce || !key) return std::nullopt;
  Parsed p;
  p.params = KdfParams{*ops, static_cast<std::size_t>(*mem)};
  // The full 64-bit number is compared before the narrowed copy is used: with a 32-bit size_t,
  // 4294967296 + 134217728 would shrink to 134217728 and pass withinBounds.
  if (*mem > kMaxMem || !withinBounds(p.params)) return std::nullopt;
  auto s = Base64Decode(*salt);
  auto n = Base64Decode(*nonce);
  auto k = Base64Decode(*key);
  if (!s || s->size() != kSaltSize || !n || n->size() != crypto::kGcmNonceSize || !k ||
      k->size() != kKeySize + crypto::kGcmTagSize)
    return std::nullopt;
  p.salt = std::move(*s);
  p.nonce = std::move(*n);
  p.sealed = std::move(*k);
  return p;
}

}  // namespace

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  if (this != &other) {
    // The old key is zeroed first, because the string's move assignment may release its buffer
    // uncleared.
    Wipe();
    bytes_ = std::move(other.bytes_);
    other.Wipe();
  }
  return *this;
}

void SecretKey::Wipe() {
  // Zeroing comes before clear, which only resets the length and leaves the bytes in the buffer.
  if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
  bytes_.clear();
}

Result<std::string> Wrap(std::string_view key, std::string_view password, KdfParams params) {
  if (password.empty()) return Fail("пароль не может быть пустым");
  if (key.size() != kKeySize) return Fail("ключ шифрования паролей имеет неверную длину");
  if (!withinBounds(params)) return Fail("недопустимые параметры получения ключа");
  auto salt = crypto::RandomBytes(kSaltSize);
  if (!salt) return Fail(salt.error());
  auto nonce = crypto::RandomBytes(crypto::kGcmNonceSize);
  if (!nonce) return Fail(nonce.error());
  auto wrapping = derive(password, *salt, params);
  if (!wrapping) return Fail(wrapping.error());
  auto sealed = crypto::AesGcmSeal(wrapping->Bytes(), *nonce, additionalData(params), key);
  if (!sealed) return Fail("не удалось зашифровать ключ хранилища");
  Json j{{"kdf", kKdfName},
         {"ops", params.ops},
         {"mem", static_cast<unsigned long long>(params.mem)},
         {"salt", Base64Encode(*salt)},
         {"nonce", Base64Encode(*nonce)},
         {"key", Base64Encode(*sealed)}};
  return CompactJson(j);
}

Result<std::optional<SecretKey>> Unwrap(std::string_view stored, std::string_view password) {
  auto parsed = parse(stored);
  if (!parsed) return Fail(std::string(kDamaged));
  auto wrapping = derive(password, parsed->salt, parsed->params);
  if (!wrapping) return Fail(wrapping.error());
  auto key = crypto::AesGcmOpen(wrapping->Bytes(), parsed->nonce, additionalData(parsed->params), parsed->sealed);
  // The form has already passed parse, so a failed tag is reported as an empty result, not an
  // error. A salt or nonce altered without changing its length ends here too.
  if (!key) return std::optional<SecretKey>();
  return std::optional<SecretKey>(SecretKey(std::move(*key)));
}

// Judges the shape only; a well-formed text may still open under no password.
bool WellFormed(std::string_view stored) { return parse(stored).has_value(); }

}  // namespace velmora::vault_wrap
