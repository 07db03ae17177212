#pragma once
// Records that exist only to carry data to the page.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/json_writer.h"
#include "core/ports/monitors.h"
#include "core/store/profile.h"
#include "core/store/requisites.h"

namespace velmora {

// Every profile in id order and the current one.
struct ProfilesView {
  std::vector<Profile> Profiles;
  std::int64_t CurrentID = 0;
};
void to_json(Json& j, const ProfilesView& v);

// The years the production calendar holds, ascending, and whether the current one is among them;
// the years with days marked by hand, ascending.
struct CalendarView {
  std::vector<int> Years;
  bool CurrentYearOK = false;
  std::vector<int> MarkedYears;
  // This year and the next when they are answered from the Labour Code (no data yet).
  std::vector<int> ProvisionalYears;
};
void to_json(Json& j, const CalendarView& v);

// A script of the scripts folder: its file name without the extension, and its full path.
struct ScriptAction {
  std::string Name;
  std::string Path;
};
void to_json(Json& j, const ScriptAction& v);

}  // namespace velmora

namespace velmora::platform {

// "id", "label", "primary"; the rectangles stay in the core.
void to_json(Json& j, const Monitor& v);

}  // namespace velmora::platform
