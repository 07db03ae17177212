// A year of the production calendar read from a file the user chose, in either of the online
// service's forms (JSON or XML): reading never crashes, and what comes out is a year the
// calendar can hold: holidays are weekdays and workdays weekend days of that year, shortened
// days are days of it, each once and in date order.

#include <chrono>
#include <string>
#include <vector>

#include "core/calendar/calendar_file.h"
#include "core/calendar/xmlcalendar.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace std::chrono;

// The days of `keys` in `y`, checked to be real dates in ascending order.
std::vector<sys_days> orderedDays(int y, const std::vector<std::string>& keys) {
  std::vector<sys_days> days;
  for (const std::string& key : keys) {
    const auto index = velmora::calendar::DayKeyIndex(key);
    FUZZ_CHECK(index.has_value());
    const year_month_day ymd{year(y), month(static_cast<unsigned>(*index / 31 + 1)),
                             day(static_cast<unsigned>(*index % 31 + 1))};
    FUZZ_CHECK(ymd.ok());
    FUZZ_CHECK(days.empty() || sys_days(ymd) > days.back());
    days.push_back(sys_days(ymd));
  }
  return days;
}

bool weekend(sys_days d) {
  const weekday w{d};
  return w == Saturday || w == Sunday;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const auto read = ParseXMLCalendarFile(fuzz::Text(data, size));
  if (!read) return 0;
  FUZZ_CHECK(read->Year >= 1900 && read->Year <= 2999);
  for (const auto d : orderedDays(read->Year, read->Data.Holidays)) FUZZ_CHECK(!weekend(d));
  for (const auto d : orderedDays(read->Year, read->Data.Workdays)) FUZZ_CHECK(weekend(d));
  (void)orderedDays(read->Year, read->Shortened);
  (void)orderedDays(read->Year, read->Named);
  return 0;
}
