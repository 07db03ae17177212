/*
 * Builds the JSON objects sent to the page. Each to_json sits in its record's namespace, because
 * the JSON library finds it by argument-dependent lookup; that is why Monitor's is in
 * velmora::platform.
 */
#include "core/app/views.h"

namespace velmora {

void to_json(Json& j, const ProfilesView& v) {
  j = Json{{"profiles", v.Profiles}, {"currentId", v.CurrentID}};
}

void to_json(Json& j, const CalendarView& v) {
  j = Json{{"years", v.Years},
           {"currentYearOk", v.CurrentYearOK},
           {"markedYears", v.MarkedYears},
           {"provisionalYears", v.ProvisionalYears}};
}

void to_json(Json& j, const ScriptAction& v) { j = Json{{"name", v.Name}, {"path", v.Path}}; }

}  // namespace velmora

namespace velmora::platform {

void to_json(Json& j, const Monitor& v) { j = Json{{"id", v.ID}, {"label", v.Label}, {"primary", v.Primary}}; }

}  // namespace velmora::platform
