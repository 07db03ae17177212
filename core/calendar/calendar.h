#pragma once
// The Russian production calendar: which days are working days, per year, kept in the
// calendar file and refreshed from the online service.
//
// Thread contract: every operation may be called from any thread. Readers take the shared
// lock only to pick up the current year map; a map is never changed once built, a reload
// swaps in a new one. Fetching runs without any lock on the caller's thread; merges into
// the file run one at a time.

#include <bitset>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.h"
#include "core/base/embedded.h"
#include "core/base/json.h"
#include "core/base/result.h"
#include "core/calendar/calendar_file.h"
#include "core/calendar/xmlcalendar.h"

namespace velmora {

// The years in which the calendar answers from the Labour Code when it holds no data for them,
// and in which a day can be marked by hand without data.
inline constexpr int kFirstCodeYear = 1991;
inline constexpr int kLastCodeYear = 2100;

// One day of a month map, as the front end receives it.
struct DayInfo {
  int Day = 0;               // day of the month, from 1
  bool Work = false;         // a working day
  bool Weekend = false;      // a Saturday or a Sunday
  bool Holiday = false;      // not a working day and not a Saturday or Sunday
  bool Known = false;        // the year has data
  bool Provisional = false;  // no data: the holidays are the Labour Code's, the decree's moves unknown
  std::string Mark;          // the hand mark of the day: "holiday", "work", "short" or ""
  friend bool operator==(const DayInfo&, const DayInfo&) = default;
};

void to_json(Json& j, const DayInfo& d);

// The answer for one date. A year without data answers from the Labour Code's holidays within
// kFirstCodeYear to kLastCodeYear (Monday to Friday outside them) and says it has no data.
struct WorkdayAnswer {
  bool Work = false;
  bool Known = false;
  friend bool operator==(const WorkdayAnswer&, const WorkdayAnswer&) = default;
};

// What UpdateFromXMLCalendar did: the years merged, in the order asked, and the last error
// met (a later success does not clear it).
struct CalendarUpdate {
  std::vector<int> Years;
  Status Err;
  // The hand marks the merged years replaced, as "YYYY-MM-DD (kind)", for the log.
  std::vector<std::string> MarksReplaced;
};

// What merging a year would change, for the user to confirm. Dates are YYYY-MM-DD.
struct YearPreview {
  int Year = 0;
  bool Replaces = false;               // the calendar already holds the year
  std::vector<std::string> Holidays;   // weekdays off in the new data
  std::vector<std::string> Shortened;  // shortened working days in the new data
  std::vector<std::string> Workdays;   // Saturdays and Sundays worked in the new data
  std::vector<std::string> NowOff;     // days worked today that the merge makes days off
  std::vector<std::string> NowWorked;  // days off today that the merge makes worked
  std::vector<std::string> MarksReplaced;  // hand marks on days the new data names
};
void to_json(Json& j, const YearPreview& p);

class Calendar {
  struct yearSets;
  using yearMap = std::map<int, yearSets>;

 public:
  // The working days at one moment, to tell afterwards which days a change moved.
  class Days {
   public:
    Days() = default;
    // The same moment: every change of the calendar makes a new one.
    friend bool operator==(const Days&, const Days&) = default;

   private:
    friend class Calendar;
    explicit Days(std::shared_ptr<const yearMap> years) : years_(std::move(years)) {}
    std::shared_ptr<const yearMap> years_;
  };

  // A calendar is always returned, usable even when the error is set: it then has no data
  // and answers Monday to Friday.
  struct Loaded {
    std::unique_ptr<Calendar> Cal;
    Status Err;
  };

  // Reads the calendar file at `path` (UTF-8); when it does not exist, writes it from `seed` first.
  // Never writes over an existing file. `client` serves UpdateFromXMLCalendar (nullptr: the
  // update fails). Called once at start-up.
  static Loaded Load(std::string path, std::unique_ptr<XMLCalendarClient> client,
                     const EmbeddedTree& seed = embedded_calendar_seed());

  Calendar(const Calendar&) = delete;
  Calendar& operator=(const Calendar&) = delete;

  // Whether the date is a working day, and whether its year has data.
  [[nodiscard]] WorkdayAnswer IsWorkday(const Date& date) const;
  // The first working day after the date (never the date itself, but for kLastDate).
  [[nodiscard]] Date NextWorkday(const Date& date) const;
  // The n-th working day after the date; the date itself when n <= 0. The walk stops at
  // kLastDate, which it returns when the count runs past it.
  [[nodiscard]] Date AddWorkdays(const Date& date, int n) const;
  // One entry per day of the month; empty for a month outside 1 to 12.
  [[nodiscard]] std::vector<DayInfo> MonthMap(int year, int month) const;
  // The years with data, ascending.
  [[nodiscard]] std::vector<int> LoadedYears() const;
  [[nodiscard]] bool HasYear(int year) const;
  // Whether the year is answered from the Labour Code: no data, within kFirstCodeYear to
  // kLastCodeYear.
  [[nodiscard]] bool IsProvisional(int year) const;

  // The working days as they are now.
  [[nodiscard]] Days Current() const;
  // The dates whose answer (working or not) differs between `before` and now, ascending.
  [[nodiscard]] std::vector<Date> DaysChangedSince(const Days& before) const;
  // The dates of the provisional years whose answer differs from counting Monday to Friday,
  // ascending: what changed for plans counted when such years had no answer but that.
  [[nodiscard]] std::vector<Date> ProvisionalDays() const;

  // Fetches each year in turn from the online service and merges it into the file; a year
  // that fails does not stop the others. Blocks on the network (up to the client's limit
  // per year).
  CalendarUpdate UpdateFromXMLCalendar(const std::vector<int>& years);

  // What MergeYear would change; reads nothing but the calendar in memory.
  [[nodiscard]] YearPreview Preview(const XMLCalendarYear& year) const;
  // Merges a year read elsewhere (a file the user chose) exactly as an online year: the
  // year's data is replaced, and the hand marks on days it names are dropped. The marks
  // dropped, as in CalendarUpdate.
  Result<std::vector<std::string>> MergeYear(const XMLCalendarYear& year);

  // Marks a day by hand: "holiday", "work" or "short"; "" removes the mark. Any year from
  // kFirstCodeYear to kLastCodeYear, or another the calendar holds. Written beside the calendar
  // file ("calendar-marks.json"). The kind the day had before ("" for none). Errors:
  // "неизвестная отметка дня %q", "за %d год нет данных производственного календаря" (a year
  // outside those), the file's.
  Result<std::string> SetDayMark(const Date& date, std::string_view kind);
  // Removes every hand mark of the year; how many there were.
  Result<int> ClearDayMarks(int year);
  // The hand marks of a year, by day key MM.DD.
  [[nodiscard]] calendar::DayMarks DayMarksOf(int year) const;
  // The years with hand marks, ascending.
  [[nodiscard]] std::vector<int> MarkedYears() const;
  // Reads the calendar file again, after a restored backup put another in its place; on
  // failure the calendar stays as it was.
  Status Reload();

 private:
  // A year's two key tables, indexed by calendar::DayKeyIndex; built once, never changed.
  struct yearSets {
    std::bitset<calendar::kDayKeySlots> holidays;
    std::bitset<calendar::kDayKeySlots> workdays;
    calendar::DayMarks marks;  // already applied to the two tables
    bool provisional = false;  // no data: the Labour Code's holidays
  };
  class dayWalker;

  Calendar(std::string path, std::unique_ptr<XMLCalendarClient> client);

  // The marks file beside the calendar file, as far as it reads.
  [[nodiscard]] calendar::MarkFile readMarks() const;
  // A year's tables from its data with the marks laid over it.
  static yearSets buildSets(int year, const YearData& data, const calendar::DayMarks& marks);
  // Whether a day is worked, given its year's tables (nullptr: the year has no data).
  static bool worked(const yearSets* sets, unsigned month, unsigned day, bool weekend);

  [[nodiscard]] std::shared_ptr<const yearMap> snapshot() const;
  // Decodes the file's text and swaps in its years with the marks over them; on failure the
  // calendar stays as it was. Called under mergeMu_ (or before the calendar is shared).
  Status parse(std::string_view text);
  // Swaps in file_ with marks_ over it. Called under mergeMu_.
  void install();
  // Replaces the year in the file, drops the marks on the days it names and reloads; the
  // marks dropped.
  Result<std::vector<std::string>> mergeYear(const XMLCalendarYear& year);
  Status writeMarks(const calendar::MarkFile& marks);

  const std::string path_;       // UTF-8, as every path the core holds
  const std::string marksPath_;
  calendar::File file_;       // the calendar file as last read; guarded by mergeMu_
  calendar::MarkFile marks_;  // guarded by mergeMu_
  const std::unique_ptr<XMLCalendarClient> client_;
  // Guards years_ (the pointer, not the map). A plain mutex: it is held only to copy or swap
  // the pointer, and a readers-writer lock that prefers readers (as Windows' pthreads and
  // glibc's by default do) kept a reload waiting for as long as readers kept coming.
  mutable std::mutex mu_;
  std::shared_ptr<const yearMap> years_;
  mutable std::mutex mergeMu_;  // one read-change-write of the files at a time
};

}  // namespace velmora
