#include "core/app/views.h"

namespace velmora {

void to_json(Json& j, const ProfilesView& v) {
  j = Json{{"profiles", v.Profiles}, {"currentId", v.CurrentID}};
}

void to_json(Json& j, const CalendarView& v) {
  j = Json{{"years", v.Years}, {"currentYearOk", v.CurrentYearOK}};
}

}  // namespace velmora
