// JSON form of tracks as the page exchanges them; keys in the order of the tables.
#include "core/store/track.h"

namespace velmora {

void to_json(Json& j, const Reminder& v) {
  j = Json{
      {"id", v.ID},    {"kind", v.Kind}, {"n", v.N}, {"onDate", v.OnDate}, {"useWorkdays", v.UseWorkdays},
      {"text", v.Text}};
}

void to_json(Json& j, const Outcome& v) {
  j = Json{{"label", v.Label}, {"nextOrd", v.NextOrd}};
}

void to_json(Json& j, const Step& v) {
  j = Json{{"ord", v.Ord},
           {"title", v.Title},
           {"descr", v.Descr},
           {"dateMode", v.DateMode},
           {"fixedDate", v.FixedDate},
           {"anchor", v.Anchor},
           {"offsetN", v.OffsetN},
           {"offsetUnit", v.OffsetUnit},
           {"moveOffHoliday", v.MoveOffHoliday},
           {"reminders", v.Reminders},
           {"outcomes", v.Outcomes}};
}

void to_json(Json& j, const Track& v) {
  j = Json{{"id", v.ID},
           {"profileId", v.ProfileID},
           {"name", v.Name},
           {"descr", v.Descr},
           {"mode", v.Mode},
           {"startDate", v.StartDate},
           {"repeatOn", v.RepeatOn},
           {"repeatN", v.RepeatN},
           {"repeatUnit", v.RepeatUnit},
           {"repeatAnchor", v.RepeatAnchor},
           {"notifyTime", v.NotifyTime},
           {"active", v.Active},
           {"sortOrder", v.SortOrder},
           {"steps", v.Steps}};
}

Status FromJson(const Json& j, Reminder& v) {
  return ReadFields(j, "id", v.ID, "kind", v.Kind, "n", v.N, "onDate", v.OnDate, "useWorkdays", v.UseWorkdays,
                    "text", v.Text);
}

Status FromJson(const Json& j, Outcome& v) {
  return ReadFields(j, "label", v.Label, "nextOrd", v.NextOrd);
}

Status FromJson(const Json& j, Step& v) {
  return ReadFields(j, "ord", v.Ord, "title", v.Title, "descr", v.Descr, "dateMode", v.DateMode, "fixedDate",
                    v.FixedDate, "anchor", v.Anchor, "offsetN", v.OffsetN, "offsetUnit", v.OffsetUnit,
                    "moveOffHoliday", v.MoveOffHoliday, "reminders", v.Reminders, "outcomes", v.Outcomes);
}

Status FromJson(const Json& j, Track& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "name", v.Name, "descr", v.Descr, "mode", v.Mode,
                    "startDate", v.StartDate, "repeatOn", v.RepeatOn, "repeatN", v.RepeatN, "repeatUnit",
                    v.RepeatUnit, "repeatAnchor", v.RepeatAnchor, "notifyTime", v.NotifyTime, "active",
                    v.Active, "sortOrder", v.SortOrder, "steps", v.Steps);
}

}  // namespace velmora
