#pragma once
// A system key store for the vault that the test can look into, empty or take away.

#include <mutex>
#include <optional>
#include <string>

#include "core/ports/vault_key_source.h"

namespace velmora::testing {

class FakeVaultKeys final : public VaultKeySource {
 public:
  Result<std::string> Key() override {
    std::lock_guard lock(mu_);
    if (!answers) return Fail("служба ключей недоступна");
    if (!key) key = std::string(32, static_cast<char>('a' + made++));
    return *key;
  }
  Result<std::string> Adopt(const std::string& offered) override {
    std::lock_guard lock(mu_);
    if (!answers) return Fail("служба ключей недоступна");
    if (!key) key = offered;
    return *key;
  }
  Status Forget() override {
    std::lock_guard lock(mu_);
    if (!answers || forgetFails) return Fail("служба ключей недоступна");
    key.reset();
    return Ok();
  }

  // What the store holds now; a new key is made on the next Key() when there is none.
  std::optional<std::string> key = std::string(32, 'k');
  bool answers = true;
  bool forgetFails = false;

 private:
  std::mutex mu_;
  int made = 0;
};

}  // namespace velmora::testing
