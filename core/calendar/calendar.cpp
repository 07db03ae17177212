#include "core/calendar/calendar.h"

#include <string>
#include <utility>

#include "core/paths/files.h"

namespace velmora {

void to_json(Json& j, const DayInfo& d) {
  j = Json::object();
  j["day"] = d.Day;
  j["work"] = d.Work;
  j["weekend"] = d.Weekend;
  j["holiday"] = d.Holiday;
  j["known"] = d.Known;
}

bool Calendar::worked(const yearSets* sets, unsigned month, unsigned day, bool weekend) {
  if (!sets) return !weekend;
  const auto slot = static_cast<std::size_t>(calendar::DaySlot(month, day));
  return weekend ? sets->workdays.test(slot) : !sets->holidays.test(slot);
}

// Walks forward one day at a time over one snapshot of the year map, keeping the weekday
// and the year's tables at hand so that counting many days costs no lookups or allocations.
class Calendar::dayWalker {
 public:
  dayWalker(const yearMap& years, const Date& start) : years_(years) {
    const Date d{std::chrono::sys_days(start)};  // normalises an out-of-range day
    year_ = static_cast<int>(d.year());
    month_ = static_cast<unsigned>(d.month());
    day_ = static_cast<unsigned>(d.day());
    weekday_ = IsoWeekday(d);
    enterMonth();
    enterYear();
  }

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
  [[nodiscard]] bool atLastDate() const { return date() >= kLastDate; }

  [[nodiscard]] Date date() const {
    return Date{std::chrono::year(year_), std::chrono::month(month_), std::chrono::day(day_)};
  }

 private:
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

Calendar::Calendar(std::filesystem::path path, std::unique_ptr<XMLCalendarClient> client)
    : path_(std::move(path)), client_(std::move(client)), years_(std::make_shared<const yearMap>()) {}

Calendar::Loaded Calendar::Load(std::filesystem::path path, std::unique_ptr<XMLCalendarClient> client,
                                const EmbeddedTree& seed) {
  Loaded out{std::unique_ptr<Calendar>(new Calendar(std::move(path), std::move(client))), Ok()};
  Calendar& cal = *out.Cal;

  auto existing = files::ReadIfExists(cal.path_);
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
    if (auto written = files::WriteAtomic(cal.path_, text, 0644); !written) {
      out.Err = written;
      return out;
    }
  }
  out.Err = cal.parse(text);
  return out;
}

std::shared_ptr<const Calendar::yearMap> Calendar::snapshot() const {
  std::shared_lock lock(mu_);
  return years_;
}

Status Calendar::parse(std::string_view text) {
  auto file = calendar::DecodeFile(text);
  if (!file) return Fail(file.error());
  auto years = std::make_shared<yearMap>();
  for (const auto& [name, data] : file->Years) {
    const auto year = calendar::ParseYear(name);
    if (!year) continue;
    yearSets sets;
    for (const auto& key : data.Holidays)
      if (const auto slot = calendar::DayKeyIndex(key)) sets.holidays.set(static_cast<std::size_t>(*slot));
    for (const auto& key : data.Workdays)
      if (const auto slot = calendar::DayKeyIndex(key)) sets.workdays.set(static_cast<std::size_t>(*slot));
    (*years)[*year] = sets;
  }
  std::shared_ptr<const yearMap> fresh = std::move(years);
  {
    std::unique_lock lock(mu_);
    years_.swap(fresh);
  }
  return Ok();  // the old map is released here, outside the lock
}

WorkdayAnswer Calendar::IsWorkday(const Date& date) const {
  const auto years = snapshot();
  const auto it = years->find(static_cast<int>(date.year()));
  const yearSets* sets = it == years->end() ? nullptr : &it->second;
  const bool weekend = IsWeekend(date);
  return {worked(sets, static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), weekend),
          sets != nullptr};
}

Date Calendar::NextWorkday(const Date& date) const {
  return AddWorkdays(date, 1);
}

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
  unsigned weekday = IsoWeekday(Date{std::chrono::year(year), std::chrono::month(m), std::chrono::day(1)});
  std::vector<DayInfo> out;
  out.reserve(days);
  for (unsigned day = 1; day <= days; ++day, weekday = weekday == 7 ? 1 : weekday + 1) {
    const bool weekend = weekday >= 6;
    const bool work = worked(sets, m, day, weekend);
    out.push_back({static_cast<int>(day), work, weekend, !work && !weekend, sets != nullptr});
  }
  return out;
}

std::vector<int> Calendar::LoadedYears() const {
  const auto years = snapshot();
  std::vector<int> out;
  out.reserve(years->size());
  for (const auto& entry : *years) out.push_back(entry.first);  // a std::map iterates in ascending order
  return out;
}

bool Calendar::HasYear(int year) const {
  std::shared_lock lock(mu_);
  return years_->contains(year);
}

CalendarUpdate Calendar::UpdateFromXMLCalendar(const std::vector<int>& years) {
  CalendarUpdate out;
  for (const int year : years) {
    if (!client_) {
      out.Err = Fail("онлайн-обновление календаря не настроено");
      continue;
    }
    auto data = fetchXMLCalendarYear(*client_, year);
    if (!data) {
      out.Err = Fail(data.error());
      continue;
    }
    if (auto merged = mergeYear(year, *data); !merged) {
      out.Err = merged;
      continue;
    }
    out.Years.push_back(year);
  }
  return out;
}

Status Calendar::mergeYear(int year, const YearData& data) {
  // The start-up refresh and a user's request may merge at the same time; each rewrites the
  // whole file, so without this lock one could write back a file without the other's year.
  std::lock_guard lock(mergeMu_);
  calendar::File file;
  if (auto existing = files::ReadIfExists(path_); existing && *existing)
    file = calendar::DecodeFileLenient(**existing);
  file.Years[std::to_string(year)] = data;
  const std::string text = calendar::EncodeFile(file);
  VELMORA_TRY(files::WriteAtomic(path_, text, 0644));
  return parse(text);
}

Status Calendar::Reload() {
  std::lock_guard lock(mergeMu_);
  auto text = files::ReadRegularFile(path_.string());
  if (!text) return Fail(text.error());
  return parse(*text);
}

}  // namespace velmora
