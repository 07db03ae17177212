/*
 * Carries a profile's id and name and declares their JSON conversions.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/base/json.h"

namespace velmora {

struct Profile {
  std::int64_t ID = 0;
  std::string Name;
};
void to_json(Json& j, const Profile& v);
Status FromJson(const Json& j, Profile& v);

}  // namespace velmora
