#pragma once
// The online production-calendar service: one year document per request over HTTPS
// (GET https://HOST/data/ru/<year>/calendar.json), converted into a YearData.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/calendar/calendar_file.h"

namespace velmora {

inline constexpr std::string_view kDefaultXMLCalendarHost = "xmlcalendar.ru";
// Bodies longer than this are not read; a year document is a few kilobytes.
inline constexpr std::size_t kXMLCalendarMaxBody = 1 << 20;

// Where the service lives and how long a request may take.
struct XMLCalendarOptions {
  std::string Host{kDefaultXMLCalendarHost};
  int Port = 0;                              // 0: the HTTPS default
  std::string CABundle;                      // a PEM file of trusted authorities; empty: the system's store
  std::chrono::milliseconds Timeout{15000};  // for the whole request, redirects included
};

// The defaults, with the host taken from VELMORA_XMLCALENDAR_HOST ("host" or "host:port")
// and the authority file from VELMORA_XMLCALENDAR_CA when they are set and not empty.
// Reads the environment: call it at start-up, before other threads exist.
XMLCalendarOptions XMLCalendarOptionsFromEnv();

// Thread contract: FetchYear runs on the caller's thread (start-up refresh, bound calls),
// several at once, and blocks for at most the configured time limit.
class XMLCalendarClient {
 public:
  virtual ~XMLCalendarClient() = default;
  // The body of the year's document. Errors: a transport failure as the HTTP library words
  // it; "HOST: HTTP %d для %d года" for a status other than 200; a body over
  // kXMLCalendarMaxBody.
  virtual Result<std::string> FetchYear(int year) = 0;
};

// The libcurl client. Certificates are always verified (against options.CABundle when set).
std::unique_ptr<XMLCalendarClient> NewXMLCalendarClient(XMLCalendarOptions options);

// The service's year document.
struct xmlCalMonth {
  int Month = 0;
  std::string Days;  // the month's non-working days: "1,2,3*,4+"; "*" marks a shortened working day
};
struct xmlCalJSON {
  int Year = 0;  // not used: the requested year counts
  std::vector<xmlCalMonth> Months;
};
Status FromJson(const Json& j, xmlCalMonth& m);
Status FromJson(const Json& j, xmlCalJSON& doc);

// The calendar's own form of `year` from the service's document: weekdays listed as
// non-working become holidays, Saturdays and Sundays not listed (or listed with "*")
// become workdays, both in date order. An item that is not a day number fails with
// "xmlcalendar: не разобран день %q".
Result<YearData> ConvertXMLCalendar(const xmlCalJSON& doc, int year);

// Fetches, decodes and converts one year.
Result<YearData> fetchXMLCalendarYear(XMLCalendarClient& client, int year);

}  // namespace velmora
