// Deadline tracks with their steps, step reminders and outcomes, and the cycles that run them.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/base/text.h"
#include "core/store/rows.h"
#include "core/store/store.h"

namespace velmora {

namespace {

// Reads and writes two groups of rows that meet through a track's id and a step's ord. Track
// definitions are read by loadTracks and saved by prepareTrack followed by writeTrack, which
// replaces the rows under a track as a whole. Cycles and their dated steps record progress and are
// changed in place by small updates. Every Store method here reaches the connection through
// db_->With, and saving, importing and deleting tracks add a transaction inside it. A save gives
// steps new row ids, so cycle rows name a step by its ord.
std::string trackNotFound(std::int64_t id) {
  return "срок " + std::to_string(id) + " не найден";
}

// For columns held in int fields; row ids are read with s.Int directly and keep their 64 bits.
int intColumn(const Stmt& s, int column) {
  return static_cast<int>(s.Int(column));
}

// Which tracks a load covers. `where` is a condition on the tracks table and `order` the
// order of the track rows; both are constants of this file, never built from input. The
// value, if any, is bound to ?1.
struct TrackScope {
  const char* where;
  const char* order;
  // Left as monostate when the condition has no parameter, as in ListAllTracks; queryScoped then
  // binds nothing.
  std::variant<std::monostate, std::int64_t, std::string> arg;
};

// The variant holds one alternative, so at most one of the two binds runs. Each query built by
// loadTracks contains the scope's condition once, so that single bind is all it needs.
Result<Stmt> queryScoped(Conn& c, const std::string& sql, const TrackScope& scope) {
  auto stmt = c.Prepare(sql);
  if (!stmt) return stmt;
  if (const auto* id = std::get_if<std::int64_t>(&scope.arg)) VELMORA_TRY(stmt->Bind(*id));
  if (const auto* text = std::get_if<std::string>(&scope.arg)) VELMORA_TRY(stmt->Bind(*text));
  return stmt;
}

// Columns are read by position, so the indexes must follow the SELECT list on tracks in
// loadTracks. Steps stays empty here and is filled when loadTracks joins the rows.
Track readTrack(const Stmt& s) {
  Track t;
  t.ID = s.Int(0);
  t.ProfileID = s.Int(1);
  t.Name = s.Text(2);
  t.Descr = s.Text(3);
  t.Mode = s.Text(4);
  t.StartDate = s.Text(5);
  t.RepeatOn = s.Flag(6);
  t.RepeatN = intColumn(s, 7);
  t.RepeatUnit = s.Text(8);
  t.RepeatAnchor = s.Text(9);
  t.NotifyTime = s.Text(10);
  t.Active = s.Flag(11);
  t.SortOrder = intColumn(s, 12);
  return t;
}

// Carries the two keys of the join beside the step: id finds its reminders and outcomes, trackId
// its track. Only the step itself goes into the result.
struct StepRow {
  std::int64_t id;
  std::int64_t trackId;
  Step step;
};

StepRow readStep(const Stmt& s) {
  StepRow r{s.Int(0), s.Int(1), {}};
  Step& st = r.step;
  st.Ord = intColumn(s, 2);
  st.Title = s.Text(3);
  st.Descr = s.Text(4);
  st.DateMode = s.Text(5);
  st.FixedDate = s.Text(6);
  st.Anchor = s.Text(7);
  st.OffsetN = intColumn(s, 8);
  st.OffsetUnit = s.Text(9);
  st.MoveOffHoliday = s.Flag(10);
  return r;
}

// Loads the tracks of the scope with everything under them in four queries (tracks, steps,
// reminders, outcomes), joined in memory by step row id: the scheduler's scan reads every
// track of every profile each half minute, so the count must not grow with the steps.
Result<std::vector<Track>> loadTracks(Conn& c, const TrackScope& scope) {
  const std::string where(scope.where);
  // The condition is nested instead of passing on the ids found. For "id = ?1" the reminders query
  // asks for step_id in the steps whose track_id is in the tracks where id = ?1. Inside the
  // innermost SELECT a bare column such as id means the one of tracks.
  const std::string scopeTracks = "SELECT id FROM tracks WHERE " + where;
  const std::string scopeSteps = "SELECT id FROM steps WHERE track_id IN (" + scopeTracks + ")";

  std::vector<Track> tracks;
  {
    auto stmt =
        queryScoped(c,
                    "SELECT id, profile_id, name, descr, mode, start_date, repeat_on, repeat_n, repeat_unit, "
                    "repeat_anchor, notify_time, active, sort_order FROM tracks WHERE " +
                        where + " ORDER BY " + scope.order,
                    scope);
    if (!stmt) return Fail(stmt.error());
    VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) { tracks.push_back(readTrack(s)); }));
  }
  // With no tracks there is nothing to attach, so the other three queries are skipped.
  if (tracks.empty()) return tracks;

  std::vector<StepRow> steps;
  {
    // The join appends steps in the order of these rows, so this ORDER BY decides the order of
    // Track::Steps; id settles equal ords.
    auto stmt =
        queryScoped(c,
                    "SELECT id, track_id, ord, title, descr, date_mode, fixed_date, anchor, offset_n, "
                    "offset_unit, move_off FROM steps WHERE track_id IN (" +
                        scopeTracks + ") ORDER BY track_id, ord, id",
                    scope);
    if (!stmt) return Fail(stmt.error());
    VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) { steps.push_back(readStep(s)); }));
  }

  std::unordered_map<std::int64_t, std::vector<Reminder>> reminders;
  {
    auto stmt = queryScoped(c,
                            "SELECT step_id, id, kind, n, on_date, use_workdays, text FROM reminders "
                            "WHERE step_id IN (" +
                                scopeSteps + ") ORDER BY step_id, sort_order, id",
                            scope);
    if (!stmt) return Fail(stmt.error());
    VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) {
      // Column 0 is the map key and the rest fill Reminder in the order of its members, so a
      // change to the SELECT list or to the struct must be carried over here.
      reminders[s.Int(0)].push_back({s.Int(1), s.Text(2), intColumn(s, 3), s.Text(4), s.Flag(5), s.Text(6)});
    }));
  }

  std::unordered_map<std::int64_t, std::vector<Outcome>> outcomes;
  {
    auto stmt = queryScoped(c,
                            "SELECT step_id, label, next_ord FROM outcomes WHERE step_id IN (" + scopeSteps +
                                ") ORDER BY step_id, sort_order, id",
                            scope);
    if (!stmt) return Fail(stmt.error());
    VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) {
      outcomes[s.Int(0)].push_back({s.Text(1), intColumn(s, 2)});
    }));
  }

  // Maps a track id to its index in `tracks`, so the steps are placed in one pass without changing
  // the order of the tracks.
  std::unordered_map<std::int64_t, std::size_t> trackAt;
  for (std::size_t i = 0; i < tracks.size(); ++i) trackAt.emplace(tracks[i].ID, i);
  for (auto& row : steps) {
    const auto owner = trackAt.find(row.trackId);
    // A step whose track is not in the list has nowhere to go and is skipped.
    if (owner == trackAt.end()) continue;
    // Both lists must be attached before the step is moved into its track below. A step without
    // rows in a map keeps an empty list.
    if (auto it = reminders.find(row.id); it != reminders.end()) row.step.Reminders = std::move(it->second);
    if (auto it = outcomes.find(row.id); it != outcomes.end()) row.step.Outcomes = std::move(it->second);
    tracks[owner->second].Steps.push_back(std::move(row.step));
  }
  return tracks;
}

// Positions follow kCycleColumns; change the two together.
TrackCycle readCycle(const Stmt& s) {
  return {s.Int(0), s.Int(1), s.Text(2), intColumn(s, 3), s.Flag(4)};
}

// Positions follow kCycleStepColumns, where plan_base comes last, after last_notified.
CycleStep readCycleStep(const Stmt& s) {
  return {s.Int(0), s.Int(1), intColumn(s, 2), s.Text(3), s.Text(4), s.Flag(5), s.Text(6), s.Text(7)};
}

// The trailing space matters here and in kCycleStepColumns: callers append "WHERE ..." directly.
constexpr const char* kCycleColumns = "SELECT id, track_id, started_on, cur_ord, closed FROM track_cycles ";
constexpr const char* kCycleStepColumns =
    "SELECT id, cycle_id, ord, plan_date, actual_date, done, last_notified, plan_base FROM cycle_steps ";

// Checks and normalises a track before it is written: name trimmed and not empty, at least
// one step, notify time defaulted, steps numbered by position.
Status prepareTrack(Track& track) {
  // Trimming comes before the test, so a name made of spaces is refused too. The caller's track is
  // changed in place, even when a later check fails.
  track.Name = Trim(track.Name);
  if (track.Name.empty()) return Fail("название срока не может быть пустым");
  if (track.Steps.empty()) return Fail("добавьте хотя бы один шаг");
  if (track.NotifyTime.empty()) track.NotifyTime = "13:00";
  // Incoming ords are overwritten: steps arriving as 5, 5, 9 become 0, 1, 2. The first step is
  // thus 0, which is where NewTrackCycle starts cur_ord.
  for (std::size_t i = 0; i < track.Steps.size(); ++i) track.Steps[i].Ord = static_cast<int>(i);
  return Ok();
}

// Writes a prepared track with its steps, reminders and outcomes inside the caller's
// transaction; returns its id.
Result<std::int64_t> writeTrack(Conn& c, const Track& track, const std::string& today) {
  std::int64_t id = track.ID;
  if (id != 0) {
    // profile_id, sort_order and created_at are left out, so saving an existing track changes
    // neither its profile nor its place in the list, whatever the passed track holds.
    VELMORA_TRY(
        c.Run("UPDATE tracks SET name = ?, descr = ?, mode = ?, start_date = ?, repeat_on = ?, "
              "repeat_n = ?, repeat_unit = ?, repeat_anchor = ?, notify_time = ?, active = ? WHERE id = ?",
              track.Name, track.Descr, track.Mode, track.StartDate, track.RepeatOn, track.RepeatN,
              track.RepeatUnit, track.RepeatAnchor, track.NotifyTime, track.Active, id));
    // Steps written under an id without a track would be picked up by whichever track
    // later receives that id, so a vanished track is an error and nothing is written.
    if (c.Changes() == 0) return Fail(trackNotFound(id));
    // Reminders and outcomes go first because they are found through the rows of steps, which the
    // last of the three deletes removes. The track's cycles are not touched.
    VELMORA_TRY(
        c.Run("DELETE FROM reminders WHERE step_id IN (SELECT id FROM steps WHERE track_id = ?)", id));
    VELMORA_TRY(c.Run("DELETE FROM outcomes WHERE step_id IN (SELECT id FROM steps WHERE track_id = ?)", id));
    VELMORA_TRY(c.Run("DELETE FROM steps WHERE track_id = ?", id));
  } else {
    VELMORA_TRY(c.Run(
        "INSERT INTO tracks(profile_id, name, descr, mode, start_date, repeat_on, repeat_n, "
        "repeat_unit, repeat_anchor, notify_time, active, sort_order, created_at) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
        track.ProfileID, track.Name, track.Descr, track.Mode, track.StartDate, track.RepeatOn, track.RepeatN,
        track.RepeatUnit, track.RepeatAnchor, track.NotifyTime, track.Active, track.SortOrder, today));
    // Must be read before the steps are inserted, as each insert replaces the last id.
    id = c.LastInsertId();
  }
  for (const Step& step : track.Steps) {
    VELMORA_TRY(
        c.Run("INSERT INTO steps(track_id, ord, title, descr, date_mode, fixed_date, anchor, offset_n, "
              "offset_unit, move_off) VALUES(?,?,?,?,?,?,?,?,?,?)",
              id, step.Ord, step.Title, step.Descr, step.DateMode, step.FixedDate, step.Anchor, step.OffsetN,
              step.OffsetUnit, step.MoveOffHoliday));
    // Taken before the reminders and outcomes go in, for they need the step's id and their own
    // inserts would replace it.
    const std::int64_t stepId = c.LastInsertId();
    // The position in the list becomes sort_order, which loadTracks sorts by, so the order
    // survives a round trip.
    for (std::size_t i = 0; i < step.Reminders.size(); ++i) {
      const Reminder& r = step.Reminders[i];
      VELMORA_TRY(
          c.Run("INSERT INTO reminders(step_id, kind, n, on_date, use_workdays, text, sort_order) "
                "VALUES(?,?,?,?,?,?,?)",
                stepId, r.Kind, r.N, r.OnDate, r.UseWorkdays, r.Text, static_cast<std::int64_t>(i)));
    }
    for (std::size_t i = 0; i < step.Outcomes.size(); ++i) {
      const Outcome& o = step.Outcomes[i];
      VELMORA_TRY(c.Run("INSERT INTO outcomes(step_id, label, next_ord, sort_order) VALUES(?,?,?,?)", stepId,
                        o.Label, o.NextOrd, static_cast<std::int64_t>(i)));
    }
  }
  return id;
}

}  // namespace

Result<std::int64_t> Store::SaveTrackFull(Track& track) {
  // A refused track never reaches the database.
  VELMORA_TRY(prepareTrack(track));
  const std::string today = Today();
  auto saved = db_->With([&](Conn& c) { return c.Transaction([&] { return writeTrack(c, track, today); }); });
  // The id is set only on success, so a new track whose save failed keeps 0 and is inserted on the
  // next try.
  if (saved) track.ID = *saved;
  return saved;
}

Status Store::ImportTracks(std::vector<Track>& tracks, const std::string& doneKey) {
  // All tracks are checked before the first is written, so one bad track stops the whole import.
  for (Track& track : tracks) VELMORA_TRY(prepareTrack(track));
  const std::string today = Today();
  // Collected aside and copied into the tracks only after the transaction succeeds; ids[i] belongs
  // to tracks[i].
  std::vector<std::int64_t> ids;
  auto written = db_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      for (const Track& track : tracks) {
        auto id = writeTrack(c, track, today);
        if (!id) return Fail(id.error());
        ids.push_back(*id);
      }
      // The mark is written in the same transaction as the tracks, so neither is committed without
      // the other. An empty list still sets it.
      return c.Run(
          "INSERT INTO kv(key, value) VALUES(?, '1') ON CONFLICT(key) DO UPDATE SET value = excluded.value",
          doneKey);
    });
  });
  if (!written) return written;
  for (std::size_t i = 0; i < tracks.size(); ++i) tracks[i].ID = ids[i];
  return Ok();
}

Result<std::vector<Track>> Store::ListTracks(std::int64_t profileId) {
  return db_->With([&](Conn& c) { return loadTracks(c, {"profile_id = ?1", "sort_order, id", profileId}); });
}

Result<std::vector<Track>> Store::GetTracks(const std::vector<std::int64_t>& ids) {
  return db_->With([&](Conn& c) {
    // json_each turns one bound JSON array into rows, so the SQL stays the same for any number of
    // ids. Unknown ids are left out without an error, a repeated id gives one track, and the
    // result is ordered by id, not by the caller's list.
    return loadTracks(c, {"id IN (SELECT value FROM json_each(?1))", "id", JsonList(ids)});
  });
}

Result<std::vector<RowRevision>> Store::ListTrackRevisions(std::int64_t profileId) {
  return db_->With([&](Conn& c) {
    // Sorted as in ListTracks, so both give a profile's tracks in the same order.
    return ReadRevisions(c, "SELECT id, revision FROM tracks WHERE profile_id = ? ORDER BY sort_order, id",
                         profileId);
  });
}

Result<std::vector<Track>> Store::ListAllTracks() {
  // "1" is a condition that is true for every row, and the empty braces leave nothing to bind.
  return db_->With([](Conn& c) { return loadTracks(c, {"1", "id", {}}); });
}

Result<Track> Store::GetTrack(std::int64_t id) {
  auto tracks = db_->With([&](Conn& c) { return loadTracks(c, {"id = ?1", "id", id}); });
  if (!tracks) return Fail(tracks.error());
  // Here a missing track is an error, while GetTracks just leaves it out.
  if (tracks->empty()) return Fail(trackNotFound(id));
  return std::move(tracks->front());
}

Status Store::DeleteTrack(std::int64_t id) {
  // Children come before parents, because each subselect finds its rows through a parent that must
  // still exist. Every statement takes the track id as ?1, so one loop can run them all.
  static constexpr const char* kDeletes[] = {
      "DELETE FROM cycle_steps WHERE cycle_id IN (SELECT id FROM track_cycles WHERE track_id = ?1)",
      "DELETE FROM track_cycles WHERE track_id = ?1",
      "DELETE FROM reminders WHERE step_id IN (SELECT id FROM steps WHERE track_id = ?1)",
      "DELETE FROM outcomes WHERE step_id IN (SELECT id FROM steps WHERE track_id = ?1)",
      "DELETE FROM steps WHERE track_id = ?1",
      "DELETE FROM tracks WHERE id = ?1",
  };
  return db_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      for (const char* sql : kDeletes) VELMORA_TRY(c.Run(sql, id));
      return Ok();
    });
  });
}

Result<std::vector<TrackCycle>> Store::ListActiveTrackCycles() {
  return db_->With([&](Conn& c) {
    return ReadAll(c, readCycle, std::string(kCycleColumns) + "WHERE closed = 0 ORDER BY id");
  });
}

// Gives an empty optional when no cycle is open. Should several be open, the descending order puts
// the newest first.
Result<std::optional<TrackCycle>> Store::ActiveTrackCycle(std::int64_t trackId) {
  return db_->With([&](Conn& c) {
    return ReadOne(c, readCycle,
                   std::string(kCycleColumns) + "WHERE track_id = ? AND closed = 0 ORDER BY id DESC",
                   trackId);
  });
}

Result<std::int64_t> Store::NewTrackCycle(std::int64_t trackId, const std::string& startedOn) {
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    // Only the cycle row is created, and earlier cycles stay as they are. Its cycle_steps rows
    // appear later, through UpsertCycleStepPlan.
    VELMORA_TRY(c.Run("INSERT INTO track_cycles(track_id, started_on, cur_ord, closed) VALUES(?, ?, 0, 0)",
                      trackId, startedOn));
    return c.LastInsertId();
  });
}

Status Store::SetCycleCurOrd(std::int64_t cycleId, int ord) {
  return db_->With(
      [&](Conn& c) { return c.Run("UPDATE track_cycles SET cur_ord = ? WHERE id = ?", ord, cycleId); });
}

// Only the flag changes. The cycle's steps stay stored but drop out of ListOpenCycleSteps, and
// GetCycleStep can still read them.
Status Store::CloseTrackCycle(std::int64_t cycleId) {
  return db_->With(
      [&](Conn& c) { return c.Run("UPDATE track_cycles SET closed = 1 WHERE id = ?", cycleId); });
}

Result<std::optional<CycleStep>> Store::GetCycleStep(std::int64_t cycleId, int ord) {
  return db_->With([&](Conn& c) {
    return ReadOne(c, readCycleStep,
                   std::string(kCycleStepColumns) + "WHERE cycle_id = ? AND ord = ? ORDER BY id", cycleId,
                   ord);
  });
}

Result<std::vector<CycleStep>> Store::ListOpenCycleSteps() {
  return db_->With([](Conn& c) {
    return ReadAll(
        c, readCycleStep,
        std::string(kCycleStepColumns) +
            "WHERE cycle_id IN (SELECT id FROM track_cycles WHERE closed = 0) ORDER BY cycle_id, ord, id");
  });
}

Status Store::UpsertCycleStepPlan(std::int64_t cycleId, int ord, const std::string& planDate,
                                  const std::string& planBase) {
  return db_->With([&](Conn& c) -> Status {
    // Replanning an existing step changes only these two columns; done, actual_date and
    // last_notified keep their values.
    VELMORA_TRY(c.Run("UPDATE cycle_steps SET plan_date = ?, plan_base = ? WHERE cycle_id = ? AND ord = ?", planDate,
                      planBase, cycleId, ord));
    // SQLite counts matched rows even when the new values equal the old, so planning the same date
    // again does not fall through to a second insert.
    if (c.Changes() > 0) return Ok();
    return c.Run("INSERT INTO cycle_steps(cycle_id, ord, plan_date, plan_base) VALUES(?, ?, ?, ?)", cycleId, ord,
                 planDate, planBase);
  });
}

Status Store::MoveCycleStepPlan(std::int64_t rowId, const std::string& from, const std::string& to) {
  return db_->With([&](Conn& c) -> Status {
    // The move happens only if the row still has the date the caller saw and is not done. If the
    // caller read the 5th and the plan has since become the 8th, no row matches and the 8th stays.
    // plan_base is left alone.
    VELMORA_TRY(c.Run("UPDATE cycle_steps SET plan_date = ? WHERE id = ? AND plan_date = ? AND done = 0", to, rowId,
                      from));
    // No match also covers a step already done and a row that no longer exists; all three give
    // this same error.
    if (c.Changes() == 0) return Fail("плановая дата шага изменилась, перенос не выполнен");
    return Ok();
  });
}

Status Store::MarkCycleStepDone(std::int64_t cycleId, int ord, const std::string& actualDate) {
  return db_->With([&](Conn& c) {
    // Updates an existing row only: a step that was never planned has no row to mark, and none is
    // created.
    return c.Run("UPDATE cycle_steps SET done = 1, actual_date = ? WHERE cycle_id = ? AND ord = ?",
                 actualDate, cycleId, ord);
  });
}

Status Store::SetCycleStepNotified(std::int64_t cycleId, int ord, const std::string& day) {
  return db_->With([&](Conn& c) {
    // Keeps just the latest day, replacing the one before, and creates no row for an unplanned
    // step.
    return c.Run("UPDATE cycle_steps SET last_notified = ? WHERE cycle_id = ? AND ord = ?", day, cycleId,
                 ord);
  });
}

}  // namespace velmora
