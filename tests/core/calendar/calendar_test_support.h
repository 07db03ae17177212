#pragma once
// Helpers shared by the calendar tests: a service client that answers from a function, and
// year documents of the online service built from the weekends of a year.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/base/date.h"
#include "core/base/json.h"
#include "core/calendar/xmlcalendar.h"

namespace velmora::testing {

inline Date D(int y, unsigned m, unsigned d) {
  return Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

class FakeXMLCalendarClient final : public XMLCalendarClient {
 public:
  using Answer = std::function<Result<std::string>(int year)>;
  explicit FakeXMLCalendarClient(Answer answer) : answer_(std::move(answer)) {}
  Result<std::string> FetchYear(int year) override { return answer_(year); }

 private:
  Answer answer_;
};

// The service's document for a year in which only the weekends are days off, except for the
// months given, whose days text is taken as it is.
inline std::string YearDocument(int year, const std::map<int, std::string>& months = {}) {
  Json list = Json::array();
  for (int m = 1; m <= 12; ++m) {
    std::string days;
    if (auto it = months.find(m); it != months.end()) {
      days = it->second;
    } else {
      for (unsigned d = 1; d <= DaysInMonth(year, static_cast<unsigned>(m)); ++d) {
        if (!IsWeekend(D(year, static_cast<unsigned>(m), d))) continue;
        if (!days.empty()) days += ',';
        days += std::to_string(d);
      }
    }
    Json month = Json::object();
    month["month"] = m;
    month["days"] = days;
    list.push_back(std::move(month));
  }
  Json doc = Json::object();
  doc["year"] = year;
  doc["months"] = std::move(list);
  return doc.dump();
}

}  // namespace velmora::testing
