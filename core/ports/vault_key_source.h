#pragma once
// The per-user key that encrypts the vault's passwords.

#include <string>

#include "core/base/result.h"

namespace velmora {

// Where the per-user vault key comes from. The key never enters either database.
// Thread contract: Key() may be called from any thread; it may block on the system's
// secret service for a short while.
class VaultKeySource {
 public:
  virtual ~VaultKeySource() = default;
  // The 32-byte key, created on first use; an error when no key can be had.
  virtual Result<std::string> Key() = 0;
};

}  // namespace velmora
