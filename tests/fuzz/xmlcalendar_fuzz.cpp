// The online calendar service's answer, which comes from the network: decoding and
// converting never throw nor crash, and what comes out is a year the calendar can hold:
// holidays are weekdays and workdays are weekend days of that year, each once, in date order.

#include <chrono>
#include <string>

#include "core/calendar/calendar_file.h"
#include "core/calendar/xmlcalendar.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace std::chrono;

// "MM.DD" of `year` as a date; the key came out of the converter, so it must be one.
sys_days dayOf(int y, const std::string& key) {
  const auto index = velmora::calendar::DayKeyIndex(key);
  FUZZ_CHECK(index.has_value());
  const year_month_day ymd{year(y), month(static_cast<unsigned>(*index / 31 + 1)),
                           day(static_cast<unsigned>(*index % 31 + 1))};
  FUZZ_CHECK(ymd.ok());
  return sys_days(ymd);
}

bool weekend(sys_days d) {
  const weekday w{d};
  return w == Saturday || w == Sunday;
}

void checkOrderedDays(int y, const std::vector<std::string>& keys, bool wantWeekend) {
  sys_days previous{};
  bool first = true;
  for (const std::string& key : keys) {
    const sys_days d = dayOf(y, key);
    FUZZ_CHECK(weekend(d) == wantWeekend);
    FUZZ_CHECK(first || d > previous);
    previous = d;
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size < 1) return 0;
  // The first byte picks the year asked for, the rest is the service's body.
  const int y = 2000 + data[0] % 60;
  const auto parsed = ParseJson(fuzz::Text(data + 1, size - 1));
  if (!parsed) return 0;
  xmlCalJSON doc;
  if (!FromJson(*parsed, doc)) return 0;
  const auto converted = ConvertXMLCalendar(doc, y);
  if (!converted) return 0;
  checkOrderedDays(y, converted->Holidays, false);
  checkOrderedDays(y, converted->Workdays, true);
  return 0;
}
