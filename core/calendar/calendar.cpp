/*
 * Answers which dates are worked from per-year bit tables that are built once and then shared
 * read-only. Readers take the current year map through snapshot() and work on that one map to the
 * end. Changes run under mergeMu_: the file is written first, then marks_ or file_ is replaced,
 * and install() builds a new map and swaps it in. mu_ may be taken while mergeMu_ is held, so the
 * reverse order must not be introduced. Load needs no mergeMu_ because no other thread has the
 * calendar yet.
 */
#include "core/calendar/calendar.h"

#include <fmt/format.h>

#include <set>
#include <string>
#include <utility>

#include "core/base/text.h"
#include "core/calendar/labour_code.h"
#include "core/paths/files.h"
#include "core/paths/path_text.h"

namespace velmora {

namespace {

// Both parts are padded to two digits because DayKeyIndex takes exactly five characters: 5 March
// must give "03.05", as "3.5" would be refused.
std::string keyOf(const Date& d) {
  return fmt::format("{:02}.{:02}", static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

// The date a day key stands for in the year; nothing for a key no date of the year has
// ("02.30", or "02.29" outside a leap year).
std::optional<Date> dateOf(int year, const std::string& key) {
  // This check comes first because it proves both parts are digits, so the std::stoi calls below
  // cannot throw. It lets through any day up to 31 in any month, which is why the month's real
  // length is tested afterwards.
  if (!calendar::DayKeyIndex(key)) return std::nullopt;
  const auto month = static_cast<unsigned>(std::stoi(key.substr(0, 2)));
  const auto day = static_cast<unsigned>(std::stoi(key.substr(3, 2)));
  if (day > DaysInMonth(year, month)) return std::nullopt;
  return Date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
}

// A key without a date in the year is still reported, as it stands: "02.29" in 2023 gives
// "2023.02.29 (work)".
std::string markText(int year, const std::string& key, const std::string& kind) {
  const auto date = dateOf(year, key);
  return (date ? FormatDate(*date) : std::to_string(year) + "." + key) + " (" + kind + ")";
}

}  // namespace

// "provisional" and "mark" are left out when false or empty, so a receiver has to read their
// absence as false and as no mark.
void to_json(Json& j, const DayInfo& d) {
  j = Json::object();
  j["day"] = d.Day;
  j["work"] = d.Work;
  j["weekend"] = d.Weekend;
  j["holiday"] = d.Holiday;
  j["known"] = d.Known;
  if (d.Provisional) j["provisional"] = true;
  if (!d.Mark.empty()) j["mark"] = d.Mark;  // most days have none
}

void to_json(Json& j, const YearPreview& p) {
  j = Json{{"year", p.Year},         {"replaces", p.Replaces},   {"holidays", p.Holidays},
           {"shortened", p.Shortened}, {"workdays", p.Workdays}, {"nowOff", p.NowOff},
           {"nowWorked", p.NowWorked}, {"marksReplaced", p.MarksReplaced}};
}

// Only one table counts for a given day: workdays on a Saturday or Sunday, holidays on the other
// days. A Saturday listed among the holidays or a Tuesday listed among the workdays therefore
// changes nothing.
bool Calendar::worked(const yearSets* sets, unsigned month, unsigned day, bool weekend) {
  if (!sets) return !weekend;
  const auto slot = static_cast<std::size_t>(calendar::DaySlot(month, day));
  return weekend ? sets->workdays.test(slot) : !sets->holidays.test(slot);
}

// Walks forward one day at a time over one snapshot of the year map, keeping the weekday
// and the year's tables at hand so that counting many days costs no lookups or allocations.
class Calendar::dayWalker {
 public:
  // Only a reference to the map is kept, so the caller's snapshot must outlive the walker. As an
  // example of the normalising, 30 February 2023 starts the walk at 2 March.
  dayWalker(const yearMap& years, const Date& start) : years_(years) {
    const Date d{std::chrono::sys_days(start)};  // normalises an out-of-range day
    year_ = static_cast<int>(d.year());
    month_ = static_cast<unsigned>(d.month());
    day_ = static_cast<unsigned>(d.day());
    weekday_ = IsoWeekday(d);
    enterMonth();
    enterYear();
  }

  // Most steps end at the day comparison; tables and month lengths are looked up only on crossing
  // a boundary. From Sunday 31 December 2023 the weekday becomes 1, the day passes 31 and returns
  // to 1, month 13 becomes 1 and the year 2024. enterMonth() comes last because the length of a
  // month depends on the new month_ and year_.
  void advance() {
    weekday_ = weekday_ == 7 ? 1 : weekday_ + 1;
    if (++day_ <= lastDay_) return;
    day_ = 1;
    if (++month_ > 12) {
      month_ = 1;
      ++year_;
      enterYear();
    }
    enterMonth();
  }

  [[nodiscard]] bool working() const { return worked(sets_, month_, day_, weekday_ >= 6); }
  // Compared with >= so that a walk started beyond kLastDate stops at once instead of running on.
  [[nodiscard]] bool atLastDate() const { return date() >= kLastDate; }

  [[nodiscard]] Date date() const {
    return Date{std::chrono::year(year_), std::chrono::month(month_), std::chrono::day(day_)};
  }

 private:
  // A year missing from the map leaves sets_ null, which worked() answers by the weekday alone.
  // The pointer stays good for the whole walk because a published map is never changed.
  void enterYear() {
    const auto it = years_.find(year_);
    sets_ = it == years_.end() ? nullptr : &it->second;
  }
  void enterMonth() { lastDay_ = DaysInMonth(year_, month_); }

  const yearMap& years_;
  const yearSets* sets_ = nullptr;
  int year_ = 0;
  unsigned month_ = 1;
  unsigned day_ = 1;
  unsigned lastDay_ = 31;
  unsigned weekday_ = 1;  // Monday = 1 ... Sunday = 7
};

// marksPath_ is computed from path_, so path_ must stay declared before it in the class. years_
// starts as an empty map rather than a null pointer, which lets readers dereference a snapshot
// without a check.
Calendar::Calendar(std::string path, std::unique_ptr<XMLCalendarClient> client)
    : path_(std::move(path)),
      marksPath_(paths::JoinUtf8(paths::Utf8Of(paths::PathFromUtf8(path_).parent_path()), calendar::kMarksFileName)),
      client_(std::move(client)),
      years_(std::make_shared<const yearMap>()) {}

Calendar::Loaded Calendar::Load(std::string path, std::unique_ptr<XMLCalendarClient> client,
                                const EmbeddedTree& seed) {
  // The constructor is private, so std::make_unique could not call it.
  Loaded out{std::unique_ptr<Calendar>(new Calendar(std::move(path), std::move(client))), Ok()};
  Calendar& cal = *out.Cal;
  // Without a readable file the years still answer from the Labour Code, with the marks.
  cal.marks_ = cal.readMarks();
  // Done before anything that can fail, so that each early return below hands out a calendar that
  // already answers for the Labour Code years.
  cal.install();

  auto existing = files::ReadIfExists(cal.path_);
  // A file that exists but cannot be read is an error, not a missing file; going on to the seed
  // here would write over it.
  if (!existing) {
    out.Err = Fail(existing.error());
    return out;
  }
  std::string text;
  if (*existing) {
    text = std::move(**existing);
  } else {
    auto file = calendar::SeedFile(seed);
    if (!file) {
      out.Err = Fail(file.error());
      return out;
    }
    text = calendar::EncodeFile(*file);
    // The seed is parsed only after it has been written. If the write fails, the calendar stays
    // with the Labour Code years installed above.
    if (auto written = files::WriteAtomic(cal.path_, text, 0644); !written) {
      out.Err = written;
      return out;
    }
  }
  out.Err = cal.parse(text);
  return out;
}

calendar::MarkFile Calendar::readMarks() const {
  // Marks that no longer read are let go rather than holding the calendar back; no file is no
  // marks.
  auto text = files::ReadIfExists(marksPath_);
  return text && *text ? calendar::DecodeMarksLenient(**text) : calendar::MarkFile{};
}

// The data goes in first and the marks after it, so a mark wins over what the data says about the
// same day. Keys that DayKeyIndex refuses are passed over.
Calendar::yearSets Calendar::buildSets(int year, const YearData& data, const calendar::DayMarks& marks) {
  yearSets sets;
  for (const auto& key : data.Holidays)
    if (const auto slot = calendar::DayKeyIndex(key)) sets.holidays.set(static_cast<std::size_t>(*slot));
  for (const auto& key : data.Workdays)
    if (const auto slot = calendar::DayKeyIndex(key)) sets.workdays.set(static_cast<std::size_t>(*slot));
  for (const auto& [key, kind] : marks) {
    const auto date = dateOf(year, key);
    // A mark that has no date in this year, such as "02.29" in 2023, touches no table and is not
    // kept in sets.marks either.
    if (!date || !calendar::IsMarkKind(kind)) continue;
    const auto slot = static_cast<std::size_t>(*calendar::DayKeyIndex(key));
    const bool off = kind == "holiday";  // a shortened day is still a working day
    // The weekday picks the table because worked() reads only that one. "holiday" on a Saturday
    // clears its workdays bit and "work" sets it; on a Tuesday "holiday" sets the holidays bit,
    // while "work" or "short" clears it.
    if (IsWeekend(*date))
      sets.workdays.set(slot, !off);
    else
      sets.holidays.set(slot, off);
    // The kind is kept beside the tables because "work" and "short" leave the same bits and could
    // not be told apart from them.
    sets.marks.emplace(key, kind);
  }
  return sets;
}

// The returned pointer keeps its map alive after install() has swapped in another. A method that
// needs several lookups should take one snapshot, as two calls may return different maps.
std::shared_ptr<const Calendar::yearMap> Calendar::snapshot() const {
  std::lock_guard lock(mu_);
  return years_;
}

// Decoding finishes before file_ is touched, so a failure leaves both file_ and the published map
// unchanged. marks_ must already hold the marks that belong to the text, since install() lays them
// over it.
Status Calendar::parse(std::string_view text) {
  auto file = calendar::DecodeFile(text);
  if (!file) return Fail(file.error());
  file_ = std::move(*file);
  install();
  return Ok();
}

// The whole map is built before mu_ is taken, so readers go on with the old one and wait only for
// the pointer swap.
void Calendar::install() {
  auto years = std::make_shared<yearMap>();
  static const calendar::DayMarks kNoMarks;
  // Returns a reference, so a year without marks needs an object that outlives the call, hence the
  // static empty one.
  const auto marksOf = [&](int year) -> const calendar::DayMarks& {
    const auto marked = marks_.Years.find(year);
    return marked == marks_.Years.end() ? kNoMarks : marked->second;
  };
  for (const auto& [name, data] : file_.Years) {
    const auto year = calendar::ParseYear(name);
    // A name that is not a number stays in file_ but gets no tables. Names that give the same
    // number, such as "2024" and "+2024", share one entry, and the one visited later wins.
    if (!year) continue;
    (*years)[*year] = buildSets(*year, data, marksOf(*year));
  }
  // The years without data answer from the Labour Code, with any marks over them; a few hundred
  // bytes a year, built with every change so that readers never build anything.
  for (int year = kFirstCodeYear; year <= kLastCodeYear; ++year) {
    // The years with data are already in the map at this point, so the Labour Code only fills the
    // gaps and never replaces them.
    if (years->contains(year)) continue;
    yearSets sets = buildSets(year, calendar::LabourCodeYear(year), marksOf(year));
    sets.provisional = true;
    years->emplace(year, std::move(sets));
  }
  std::shared_ptr<const yearMap> fresh = std::move(years);
  {
    std::lock_guard lock(mu_);
    years_.swap(fresh);
  }
  // the old map is released here, outside the lock
}

// Known is false both for a provisional year and for a year with no tables at all; Work is still
// answered in both cases.
WorkdayAnswer Calendar::IsWorkday(const Date& date) const {
  const auto years = snapshot();
  const auto it = years->find(static_cast<int>(date.year()));
  const yearSets* sets = it == years->end() ? nullptr : &it->second;
  const bool weekend = IsWeekend(date);
  return {worked(sets, static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), weekend),
          sets != nullptr && !sets->provisional};
}

Date Calendar::NextWorkday(const Date& date) const {
  return AddWorkdays(date, 1);
}

// The start date is never counted, because the walk advances before it tests. In weeks without
// holidays or moves, two workdays from a Friday pass Saturday and Sunday uncounted, reach Monday
// as the first and return Tuesday. The last date is checked before each step, so the walk cannot
// go beyond it.
Date Calendar::AddWorkdays(const Date& date, int n) const {
  if (n <= 0) return date;
  const auto years = snapshot();
  dayWalker walk(*years, date);
  for (int found = 0; found < n && !walk.atLastDate();) {
    walk.advance();
    if (walk.working()) ++found;
  }
  return walk.date();
}

std::vector<DayInfo> Calendar::MonthMap(int year, int month) const {
  // Years beyond what a date can hold have no months either.
  if (month < 1 || month > 12 || year < -32767 || year > 32767) return {};
  const auto years = snapshot();
  const auto it = years->find(year);
  const yearSets* sets = it == years->end() ? nullptr : &it->second;
  const auto m = static_cast<unsigned>(month);
  const unsigned days = DaysInMonth(year, m);
  // Only the first day's weekday is computed; the loop then carries it along, going from 7 back to
  // 1.
  unsigned weekday = IsoWeekday(Date{std::chrono::year(year), std::chrono::month(m), std::chrono::day(1)});
  std::vector<DayInfo> out;
  out.reserve(days);
  for (unsigned day = 1; day <= days; ++day, weekday = weekday == 7 ? 1 : weekday + 1) {
    const bool weekend = weekday >= 6;
    const bool work = worked(sets, m, day, weekend);
    std::string mark;
    // The key is formatted only when the year has marks, which spares the other years a string for
    // each day.
    if (sets && !sets->marks.empty())
      if (const auto found = sets->marks.find(fmt::format("{:02}.{:02}", m, day)); found != sets->marks.end())
        mark = found->second;
    // Known and Provisional are both false for a year with no tables.
    out.push_back({static_cast<int>(day), work, weekend, !work && !weekend, sets != nullptr && !sets->provisional,
                   sets != nullptr && sets->provisional, std::move(mark)});
  }
  return out;
}

std::vector<int> Calendar::LoadedYears() const {
  const auto years = snapshot();
  std::vector<int> out;
  for (const auto& [year, sets] : *years)  // a std::map iterates in ascending order
    if (!sets.provisional) out.push_back(year);
  return out;
}

// Takes only mu_, as does IsProvisional, so SetDayMark can call both while it holds mergeMu_.
bool Calendar::HasYear(int year) const {
  const auto years = snapshot();
  const auto it = years->find(year);
  return it != years->end() && !it->second.provisional;
}

bool Calendar::IsProvisional(int year) const {
  const auto years = snapshot();
  const auto it = years->find(year);
  return it != years->end() && it->second.provisional;
}

// The result shares ownership of the map, so its memory cannot be reused while the Days exists,
// and comparing pointers is enough to tell two moments apart.
Calendar::Days Calendar::Current() const { return Days(snapshot()); }

std::vector<Date> Calendar::ProvisionalDays() const {
  // Against a calendar of no years, which counts Monday to Friday everywhere.
  const auto now = snapshot();
  // Years with data are copied as they are, so the comparison finds them equal and skips them.
  // Provisional years are left out, which makes their old answer the plain weekday rule.
  auto held = std::make_shared<yearMap>();
  for (const auto& [year, sets] : *now)
    if (!sets.provisional) held->emplace(year, sets);
  return DaysChangedSince(Days(std::move(held)));
}

std::vector<Date> Calendar::DaysChangedSince(const Days& before) const {
  const auto now = snapshot();
  static const yearMap kNone;
  const yearMap& was = before.years_ ? *before.years_ : kNone;
  // The years of both maps are gathered, so a year that was added or dropped is compared too, its
  // missing side answering by weekday.
  std::set<int> years;
  for (const auto& entry : was) years.insert(entry.first);
  for (const auto& entry : *now) years.insert(entry.first);
  std::vector<Date> out;
  for (const int year : years) {
    const auto a = was.find(year);
    const auto b = now->find(year);
    const yearSets* old = a == was.end() ? nullptr : &a->second;
    const yearSets* fresh = b == now->end() ? nullptr : &b->second;
    // Equal tables mean equal answers, so the walk over the days is skipped. Changing a mark from
    // "work" to "short" ends here, as it moves no bit.
    if (old && fresh && old->holidays == fresh->holidays && old->workdays == fresh->workdays) continue;
    if (year < static_cast<int>(kFirstDate.year()) || year > static_cast<int>(kLastDate.year())) continue;
    for (const Date& date : DaysOfYear(year)) {
      const auto m = static_cast<unsigned>(date.month());
      const auto d = static_cast<unsigned>(date.day());
      const bool weekend = IsWeekend(date);
      // Answers are compared rather than bits, because a bit in the table that worked() does not
      // read for that weekday makes no difference.
      if (worked(old, m, d, weekend) != worked(fresh, m, d, weekend)) out.push_back(date);
    }
  }
  return out;
}

CalendarUpdate Calendar::UpdateFromXMLCalendar(const std::vector<int>& years) {
  CalendarUpdate out;
  for (const int year : years) {
    if (!client_) {
      out.Err = Fail("онлайн-обновление календаря не настроено");
      continue;
    }
    // The download runs before mergeYear takes mergeMu_, so a slow service does not hold up marks
    // or other merges. The lock is taken anew for each year, and other changes may come in
    // between.
    auto data = fetchXMLCalendarDocument(*client_, year);
    if (!data) {
      out.Err = Fail(data.error());
      continue;
    }
    auto merged = mergeYear(*data);
    if (!merged) {
      out.Err = Fail(merged.error());
      continue;
    }
    out.Years.push_back(year);
    out.MarksReplaced.insert(out.MarksReplaced.end(), merged->begin(), merged->end());
  }
  return out;
}

Result<std::vector<std::string>> Calendar::MergeYear(const XMLCalendarYear& year) { return mergeYear(year); }

Result<std::vector<std::string>> Calendar::mergeYear(const XMLCalendarYear& year) {
  // The start-up refresh and a user's request may merge at the same time; each rewrites the
  // whole file, so without this lock one could write back a file without the other's year.
  std::lock_guard lock(mergeMu_);
  // Starts from the file on disk instead of file_, and reads it leniently: a year that does not
  // decode does not stop the merge, but it is not carried into the new text.
  calendar::File file;
  if (auto existing = files::ReadIfExists(path_); existing && *existing)
    file = calendar::DecodeFileLenient(**existing);
  file.Years[std::to_string(year.Year)] = year.Data;
  const std::string text = calendar::EncodeFile(file);

  // A mark survives only on days the new data does not name: what the source says about a
  // day is newer than a correction made before it said so.
  calendar::MarkFile marks = marks_;
  std::vector<std::string> replaced;
  if (auto it = marks.Years.find(year.Year); it != marks.Years.end()) {
    for (const auto& key : year.Named) {
      // The mark is erased as soon as it is reported, so a day named twice is listed once.
      if (auto mark = it->second.find(key); mark != it->second.end()) {
        replaced.push_back(markText(year.Year, key, mark->second));
        it->second.erase(mark);
      }
    }
    if (it->second.empty()) marks.Years.erase(it);
  }

  VELMORA_TRY(files::WriteAtomic(path_, text, 0644));
  // The year is on disk now, so it is taken in even when the marks cannot be written; the
  // marks then stay as they were, and the error says so.
  Status marksWritten = Ok();
  if (!replaced.empty()) {
    marksWritten = writeMarks(marks);
    // Must happen before parse() below, whose install() would otherwise lay the dropped marks over
    // the new data.
    if (marksWritten) marks_ = std::move(marks);
  }
  VELMORA_TRY(parse(text));
  if (!marksWritten) return Fail(marksWritten.error());
  return replaced;
}

// Follows the steps of mergeYear without writing: drop the marks on named days, build the tables
// with those left, compare. A change to the rules there has to be made here too, or the user
// confirms something other than what the merge does.
YearPreview Calendar::Preview(const XMLCalendarYear& year) const {
  YearPreview out;
  out.Year = year.Year;
  calendar::DayMarks marks;
  {
    // Held only while the marks are copied; the rest works on that copy and a snapshot.
    std::lock_guard lock(mergeMu_);
    if (auto it = marks_.Years.find(year.Year); it != marks_.Years.end()) marks = it->second;
  }
  for (const auto& key : year.Named) {
    if (auto mark = marks.find(key); mark != marks.end()) {
      out.MarksReplaced.push_back(markText(year.Year, key, mark->second));
      marks.erase(mark);
    }
  }
  const auto toDates = [&](const std::vector<std::string>& keys) {
    std::vector<std::string> dates;
    for (const auto& key : keys)
      if (const auto date = dateOf(year.Year, key)) dates.push_back(FormatDate(*date));
    return dates;
  };
  out.Holidays = toDates(year.Data.Holidays);
  out.Shortened = toDates(year.Shortened);
  out.Workdays = toDates(year.Data.Workdays);

  const auto years = snapshot();
  const auto held = years->find(year.Year);
  const yearSets* before = held == years->end() ? nullptr : &held->second;
  out.Replaces = before != nullptr && !before->provisional;
  const yearSets after = buildSets(year.Year, year.Data, marks);
  for (const Date& date : DaysOfYear(year.Year)) {
    const auto m = static_cast<unsigned>(date.month());
    const auto d = static_cast<unsigned>(date.day());
    const bool weekend = IsWeekend(date);
    // For a year without data the comparison is with what the calendar answers today, from the
    // Labour Code or by weekday, so a weekday that both treat as off is not listed as newly off.
    const bool was = worked(before, m, d, weekend);
    const bool now = worked(&after, m, d, weekend);
    if (was && !now) out.NowOff.push_back(FormatDate(date));
    if (!was && now) out.NowWorked.push_back(FormatDate(date));
  }
  return out;
}

Result<std::string> Calendar::SetDayMark(const Date& date, std::string_view kind) {
  if (!kind.empty() && !calendar::IsMarkKind(kind))
    return Fail("неизвестная отметка дня " + Quote(kind));
  const int year = static_cast<int>(date.year());
  // Taken before the year is checked, so that no merge or reload can come between the check and
  // the write.
  std::lock_guard lock(mergeMu_);
  if (!HasYear(year) && !IsProvisional(year))
    return Fail(fmt::format("за {} год нет данных производственного календаря", year));
  calendar::MarkFile marks = marks_;
  // Creates an empty entry when the year has no marks yet; it is removed again below if nothing
  // was put in it. The reference is dead after that removal.
  auto& days = marks.Years[year];
  const std::string key = keyOf(date);
  std::string before;
  if (auto it = days.find(key); it != days.end()) before = it->second;
  if (kind.empty())
    days.erase(key);
  else
    days[key] = std::string(kind);
  if (days.empty()) marks.Years.erase(year);
  // The file comes first: if the write fails, marks_ and the published map stay as they were.
  VELMORA_TRY(writeMarks(marks));
  marks_ = std::move(marks);
  install();
  return before;
}

Result<int> Calendar::ClearDayMarks(int year) {
  std::lock_guard lock(mergeMu_);
  const auto it = marks_.Years.find(year);
  if (it == marks_.Years.end()) return 0;
  calendar::MarkFile marks = marks_;
  // Counted here because `it` points into marks_, which is replaced below.
  const int count = static_cast<int>(it->second.size());
  marks.Years.erase(year);
  VELMORA_TRY(writeMarks(marks));
  marks_ = std::move(marks);
  install();
  return count;
}

// Returns a copy, since a reference into marks_ would be used after the lock is gone.
calendar::DayMarks Calendar::DayMarksOf(int year) const {
  std::lock_guard lock(mergeMu_);
  const auto it = marks_.Years.find(year);
  return it == marks_.Years.end() ? calendar::DayMarks{} : it->second;
}

std::vector<int> Calendar::MarkedYears() const {
  std::lock_guard lock(mergeMu_);
  std::vector<int> out;
  for (const auto& [year, days] : marks_.Years)
    if (!days.empty()) out.push_back(year);
  return out;
}

// Takes the marks as an argument and leaves marks_ alone, so that callers can adopt them after the
// write has succeeded.
Status Calendar::writeMarks(const calendar::MarkFile& marks) {
  return files::WriteAtomic(marksPath_, calendar::EncodeMarks(marks), 0644);
}

Status Calendar::Reload() {
  std::lock_guard lock(mergeMu_);
  auto text = files::ReadRegularFile(path_);
  if (!text) return Fail(text.error());
  // The marks come with the calendar they were made on; none beside it means none.
  const calendar::MarkFile before = std::exchange(marks_, readMarks());
  auto parsed = parse(*text);
  // Putting the marks back is enough, because a failed parse() has changed nothing else.
  if (!parsed) marks_ = before;
  return parsed;
}

}  // namespace velmora
