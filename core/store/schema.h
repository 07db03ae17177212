#pragma once
// The schema of both databases, as executed by the migration.

#include <array>
#include <string>

namespace velmora::schema {

// The schema version the migration leaves in both databases (PRAGMA user_version). Files of
// older versions read 0 and are brought up by the migration; a file with a higher number was
// written by a newer program, which this one cannot know how to read.
inline constexpr int kVersion = 1;

// panel.db base tables, created in one call. docwait has no checklist column here: it is
// added by a column addition, so in older files it is the last column.
inline constexpr const char* kBase = R"sql(
CREATE TABLE IF NOT EXISTS profiles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tiles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  target TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS notes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  content TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS templates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  file TEXT NOT NULL,
  added_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS rules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  period_months INTEGER NOT NULL,
  buffer_days INTEGER NOT NULL DEFAULT 5,
  notify_time TEXT NOT NULL DEFAULT '13:00',
  stage1_text TEXT NOT NULL DEFAULT '',
  stage2_enabled INTEGER NOT NULL DEFAULT 0,
  stage2_workdays INTEGER NOT NULL DEFAULT 3,
  stage2_text TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS cycles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  rule_id INTEGER NOT NULL REFERENCES rules(id) ON DELETE CASCADE,
  d0 TEXT NOT NULL,
  p TEXT NOT NULL,
  s TEXT NOT NULL,
  buffer_used INTEGER NOT NULL,
  state TEXT NOT NULL DEFAULT 'check',
  f TEXT,
  stage2_deadline TEXT,
  last_notified TEXT,
  closed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS journal (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  rule_id INTEGER,
  rule_name TEXT NOT NULL,
  event TEXT NOT NULL,
  fact_date TEXT NOT NULL,
  pressed_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS docwait (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  due_date TEXT NOT NULL,
  title TEXT NOT NULL,
  descr TEXT NOT NULL DEFAULT '',
  received INTEGER NOT NULL DEFAULT 0,
  received_at TEXT
);
CREATE TABLE IF NOT EXISTS kv (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// The deadline track tables (no declared references: dependent rows are deleted explicitly).
inline constexpr const char* kTracks = R"sql(
CREATE TABLE IF NOT EXISTS tracks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  descr TEXT NOT NULL DEFAULT '',
  mode TEXT NOT NULL DEFAULT 'simple',
  repeat_on INTEGER NOT NULL DEFAULT 0,
  repeat_n INTEGER NOT NULL DEFAULT 1,
  repeat_unit TEXT NOT NULL DEFAULT 'month',
  repeat_anchor TEXT NOT NULL DEFAULT 'actual',
  notify_time TEXT NOT NULL DEFAULT '13:00',
  active INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS steps (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  track_id INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  title TEXT NOT NULL,
  descr TEXT NOT NULL DEFAULT '',
  date_mode TEXT NOT NULL DEFAULT 'computed',
  fixed_date TEXT NOT NULL DEFAULT '',
  anchor TEXT NOT NULL DEFAULT 'start',
  offset_n INTEGER NOT NULL DEFAULT 0,
  offset_unit TEXT NOT NULL DEFAULT 'work_day',
  move_off INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS reminders (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  step_id INTEGER NOT NULL,
  kind TEXT NOT NULL DEFAULT 'days_before',
  n INTEGER NOT NULL DEFAULT 0,
  on_date TEXT NOT NULL DEFAULT '',
  use_workdays INTEGER NOT NULL DEFAULT 0,
  text TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS outcomes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  step_id INTEGER NOT NULL,
  label TEXT NOT NULL,
  next_ord INTEGER NOT NULL DEFAULT -1,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS track_cycles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  track_id INTEGER NOT NULL,
  started_on TEXT NOT NULL,
  cur_ord INTEGER NOT NULL DEFAULT 0,
  closed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS cycle_steps (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cycle_id INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  plan_date TEXT NOT NULL DEFAULT '',
  actual_date TEXT NOT NULL DEFAULT '',
  done INTEGER NOT NULL DEFAULT 0,
  last_notified TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS cycle_steps_by_cycle ON cycle_steps(cycle_id, ord);
CREATE INDEX IF NOT EXISTS steps_by_track ON steps(track_id, ord);
)sql";

inline constexpr const char* kVault = R"sql(
CREATE TABLE IF NOT EXISTS vault (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  resource TEXT NOT NULL DEFAULT '',
  login TEXT NOT NULL DEFAULT '',
  password TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0
);
)sql";

inline constexpr const char* kSimpleReminders = R"sql(
CREATE TABLE IF NOT EXISTS reminders_simple (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0
);
)sql";

// panel.db's indexes, created after the column additions (older files gain profile_id only
// then). Every list the page draws reads one profile's rows, and the track loads and cycle
// lookups read rows by their owner; without these each such read scans the whole table.
inline constexpr const char* kPanelIndexes = R"sql(
CREATE INDEX IF NOT EXISTS tracks_by_profile ON tracks(profile_id, sort_order);
CREATE INDEX IF NOT EXISTS reminders_by_step ON reminders(step_id, sort_order);
CREATE INDEX IF NOT EXISTS outcomes_by_step ON outcomes(step_id, sort_order);
CREATE INDEX IF NOT EXISTS track_cycles_by_track ON track_cycles(track_id, closed);
CREATE INDEX IF NOT EXISTS tiles_by_profile ON tiles(profile_id);
CREATE INDEX IF NOT EXISTS notes_by_profile ON notes(profile_id, updated_at);
CREATE INDEX IF NOT EXISTS templates_by_profile ON templates(profile_id);
CREATE INDEX IF NOT EXISTS docwait_by_profile ON docwait(profile_id, due_date);
CREATE INDEX IF NOT EXISTS journal_by_profile ON journal(profile_id, fact_date);
CREATE INDEX IF NOT EXISTS vault_by_profile ON vault(profile_id, sort_order);
CREATE INDEX IF NOT EXISTS reminders_simple_by_profile ON reminders_simple(profile_id, sort_order);
)sql";

// requisites.db. companies.profile_id names a profile of panel.db, so it has no reference.
inline constexpr const char* kRequisites = R"sql(
CREATE TABLE IF NOT EXISTS companies (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS requisites (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL,
  name_ru TEXT NOT NULL DEFAULT '',
  name_en TEXT NOT NULL DEFAULT '',
  value_ru TEXT NOT NULL DEFAULT '',
  value_en TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_section INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS companies_by_profile ON companies(profile_id, sort_order);
CREATE INDEX IF NOT EXISTS requisites_by_company ON requisites(company_id, sort_order);
)sql";

// panel.db: the official lists the officer imports (one row per list with its edition, the
// subjects as compact JSON, read whole into memory at start), the journal of checks with a
// decision per candidate, and the clients re-checked on each new edition. They live in
// panel.db so that a backup holds them with everything else. The journal keeps the profile's
// name beside its id: an audit record outlives the profile it was made in.
inline constexpr const char* kScreening = R"sql(
CREATE TABLE IF NOT EXISTS screening_lists (
  list TEXT PRIMARY KEY,
  edition_date TEXT NOT NULL,
  previous_date TEXT NOT NULL DEFAULT '',
  imported_at TEXT NOT NULL,
  subjects INTEGER NOT NULL DEFAULT 0,
  persons INTEGER NOT NULL DEFAULT 0,
  entities INTEGER NOT NULL DEFAULT 0,
  included INTEGER NOT NULL DEFAULT 0,
  excluded INTEGER NOT NULL DEFAULT 0,
  added INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS screening_subjects (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  list TEXT NOT NULL,
  subject_id TEXT NOT NULL,
  data TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS screening_subjects_by_list ON screening_subjects(list);
CREATE TABLE IF NOT EXISTS screening_checks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL,
  profile_name TEXT NOT NULL DEFAULT '',
  checked_at TEXT NOT NULL,
  source TEXT NOT NULL,
  query TEXT NOT NULL,
  birth_date TEXT NOT NULL DEFAULT '',
  inn TEXT NOT NULL DEFAULT '',
  editions TEXT NOT NULL DEFAULT '',
  hits INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS screening_checks_by_time ON screening_checks(checked_at);
CREATE TABLE IF NOT EXISTS screening_candidates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  check_id INTEGER NOT NULL REFERENCES screening_checks(id) ON DELETE CASCADE,
  list TEXT NOT NULL,
  subject_id TEXT NOT NULL,
  name TEXT NOT NULL,
  details TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  decision TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  decided_at TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS screening_candidates_by_check ON screening_candidates(check_id);
CREATE TABLE IF NOT EXISTS screening_clients (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  birth_date TEXT NOT NULL DEFAULT '',
  inn TEXT NOT NULL DEFAULT '',
  ogrn TEXT NOT NULL DEFAULT '',
  added_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS screening_clients_by_profile ON screening_clients(profile_id);
)sql";

// Revisions. tracks.revision and companies.revision go up with every change of the row and of
// the rows under it, made through any connection, so that a list kept in memory can tell which
// of its items to read again (core/app/kept_list.h). The column is added by the migration (0 in
// older files); ids are never reused (AUTOINCREMENT), so an id with a revision names one state
// of the rows. The triggers are plain SQL: a program without them reads and writes the file
// as before.

// A table whose rows belong to a row of the revised table: `owner` is the owner's id, with ROW
// standing for the changed row (NEW or OLD).
struct RevisedBy {
  const char* table;
  const char* owner;
};

inline constexpr std::array<RevisedBy, 5> kTrackParts{{
    {"steps", "ROW.track_id"},
    {"reminders", "(SELECT track_id FROM steps WHERE id = ROW.step_id)"},
    {"outcomes", "(SELECT track_id FROM steps WHERE id = ROW.step_id)"},
    {"track_cycles", "ROW.track_id"},
    {"cycle_steps", "(SELECT track_id FROM track_cycles WHERE id = ROW.cycle_id)"},
}};
inline constexpr std::array<RevisedBy, 1> kCompanyParts{{{"requisites", "ROW.company_id"}}};

// The revisions of a profile's rows in the list's order, read from the index alone.
inline constexpr const char* kTrackRevisionIndex =
    "CREATE INDEX IF NOT EXISTS tracks_revisions ON tracks(profile_id, sort_order, id, revision);";
inline constexpr const char* kCompanyRevisionIndex =
    "CREATE INDEX IF NOT EXISTS companies_revisions ON companies(profile_id, sort_order, id, revision);";

// The triggers that raise `revised`'s revision on a change of its own row (but not of the
// revision alone, which is how the triggers change it) and of each of `parts`.
template <std::size_t N>
std::string RevisionTriggers(const std::string& revised, const std::array<RevisedBy, N>& parts) {
  const std::string raise = "UPDATE " + revised + " SET revision = revision + 1 WHERE id ";
  std::string sql = "CREATE TRIGGER IF NOT EXISTS " + revised + "_revised AFTER UPDATE ON " + revised +
                    " WHEN NEW.revision = OLD.revision BEGIN " + raise + "= NEW.id; END;\n";
  for (const RevisedBy& part : parts) {
    const auto owner = [&](const char* row) {
      std::string text = part.owner;
      text.replace(text.find("ROW"), 3, row);
      return text;
    };
    const std::string table = part.table;
    const std::string head = "CREATE TRIGGER IF NOT EXISTS " + table + "_revise_" + revised;
    sql += head + "_added AFTER INSERT ON " + table + " BEGIN " + raise + "= " + owner("NEW") + "; END;\n";
    sql += head + "_changed AFTER UPDATE ON " + table + " BEGIN " + raise + "IN (" + owner("OLD") + ", " +
           owner("NEW") + "); END;\n";
    sql += head + "_removed AFTER DELETE ON " + table + " BEGIN " + raise + "= " + owner("OLD") + "; END;\n";
  }
  return sql;
}

}  // namespace velmora::schema
