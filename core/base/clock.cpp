/*
 * Converts the system time to local time with localtime_r, which fills the caller's own buffer, so
 * concurrent calls do not share one.
 */
#include "core/base/clock.h"

#include <ctime>

namespace velmora {

LocalTime SystemClock::Now() const {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0.
  return LocalTime{Date{std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                        std::chrono::day(static_cast<unsigned>(tm.tm_mday))},
                   tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace velmora
