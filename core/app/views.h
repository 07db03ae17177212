#pragma once
// Records that exist only to carry data to the page.

#include <cstdint>
#include <vector>

#include "core/base/json.h"
#include "core/store/profile.h"

namespace velmora {

// Every profile in id order and the current one.
struct ProfilesView {
  std::vector<Profile> Profiles;
  std::int64_t CurrentID = 0;
};
void to_json(Json& j, const ProfilesView& v);

// The years the production calendar holds, ascending, and whether the current one is among them.
struct CalendarView {
  std::vector<int> Years;
  bool CurrentYearOK = false;
};
void to_json(Json& j, const CalendarView& v);

}  // namespace velmora
