#pragma once
// Password vault entries and the source of the key that encrypts their passwords.

#include <cstdint>
#include <string>

#include "core/base/json.h"
#include "core/ports/vault_key_source.h"

namespace velmora {

struct VaultEntry {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Resource;
  std::string Login;
  std::string Password;  // plain in memory and on the bridge; encrypted in the database
  std::string Comment;
  int SortOrder = 0;
  // Set when listing found a stored password that cannot be decrypted with this user's key
  // (Password is then empty). Saving such an entry with an empty Password keeps the stored
  // value untouched.
  bool PasswordUnreadable = false;
};

void to_json(Json& j, const VaultEntry& v);
Status FromJson(const Json& j, VaultEntry& v);

}  // namespace velmora
