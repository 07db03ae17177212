// JSON form of tracks as the page exchanges them; keys in the order of the tables.
#include "core/store/track.h"

namespace velmora {

// Turns tracks into JSON and back, with a WriteJson and a FromJson for each type. Both directions
// nest alike: a Track hands over its whole list of steps, and a Step its reminders and outcomes.
// The key strings stand once in the writer and once in the reader with nothing tying them
// together, so a key added or renamed on one side needs the same change on the other.
void WriteJson(JsonWriter& w, const Reminder& v) {
  w.BeginObject();
  w.Field("id", v.ID);
  w.Field("kind", v.Kind);
  w.Field("n", v.N);
  w.Field("onDate", v.OnDate);
  w.Field("useWorkdays", v.UseWorkdays);
  w.Field("text", v.Text);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Outcome& v) {
  w.BeginObject();
  w.Field("label", v.Label);
  w.Field("nextOrd", v.NextOrd);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Step& v) {
  w.BeginObject();
  // Sent for the reader's benefit only: prepareTrack renumbers steps by their place in the array
  // before a save.
  w.Field("ord", v.Ord);
  w.Field("title", v.Title);
  w.Field("descr", v.Descr);
  w.Field("dateMode", v.DateMode);
  w.Field("fixedDate", v.FixedDate);
  w.Field("anchor", v.Anchor);
  w.Field("offsetN", v.OffsetN);
  w.Field("offsetUnit", v.OffsetUnit);
  w.Field("moveOffHoliday", v.MoveOffHoliday);
  // Array order matters here and for outcomes, since writeTrack stores each position as
  // sort_order.
  w.Field("reminders", v.Reminders);
  w.Field("outcomes", v.Outcomes);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Track& v) {
  w.BeginObject();
  w.Field("id", v.ID);
  w.Field("profileId", v.ProfileID);
  w.Field("name", v.Name);
  w.Field("descr", v.Descr);
  w.Field("mode", v.Mode);
  w.Field("startDate", v.StartDate);
  w.Field("repeatOn", v.RepeatOn);
  w.Field("repeatN", v.RepeatN);
  w.Field("repeatUnit", v.RepeatUnit);
  w.Field("repeatAnchor", v.RepeatAnchor);
  w.Field("notifyTime", v.NotifyTime);
  w.Field("active", v.Active);
  w.Field("sortOrder", v.SortOrder);
  w.Field("steps", v.Steps);
  w.EndObject();
}

Status FromJson(const Json& j, Reminder& v) {
  // The id is read but not used by writeTrack, which inserts reminders as new rows.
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
  // An id of 0 makes writeTrack insert; any other id updates that row.
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "name", v.Name, "descr", v.Descr, "mode", v.Mode,
                    "startDate", v.StartDate, "repeatOn", v.RepeatOn, "repeatN", v.RepeatN, "repeatUnit",
                    v.RepeatUnit, "repeatAnchor", v.RepeatAnchor, "notifyTime", v.NotifyTime, "active",
                    v.Active, "sortOrder", v.SortOrder, "steps", v.Steps);
}

}  // namespace velmora
