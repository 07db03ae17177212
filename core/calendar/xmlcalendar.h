#pragma once
// The online production-calendar service: one year document per request over HTTPS
// (GET https://HOST/data/ru/<year>/calendar.json), converted into a YearData.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/calendar/calendar_file.h"
#include "core/paths/paths.h"
#include "core/ports/calendar_client.h"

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
// and the authority file from VELMORA_XMLCALENDAR_CA when they were set and not empty at
// start.
XMLCalendarOptions XMLCalendarOptionsFromEnv(const paths::Environment& env);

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

// One year of the service as the calendar merges it: the calendar's own form, the shortened
// working days ("*" items, in date order) and every day the document names (an item of any
// kind on a real date, in date order). A hand mark on a named day gives way to the document.
struct XMLCalendarYear {
  int Year = 0;
  YearData Data;
  std::vector<std::string> Shortened;
  std::vector<std::string> Named;
};

// ConvertXMLCalendar with the shortened and named days kept.
Result<XMLCalendarYear> ReadXMLCalendarYear(const xmlCalJSON& doc, int year);

// What a year document says of each day, by day slot (calendar::DaySlot): nothing, a shortened
// working day, or a day off.
enum class DocumentDay : std::uint8_t { none, shortened, off };
using DocumentDays = std::array<DocumentDay, calendar::kDayKeySlots>;

// The calendar's form of a year from what its document says of each day: weekdays said to be off
// become holidays, Saturdays and Sundays not said to be off become workdays.
XMLCalendarYear YearFromDocumentDays(const DocumentDays& days, int year);

// The service's XML form of a year: <calendar year="…"> with <days> of <day d="MM.DD" t="…"/>,
// where t 1 is a day off, 2 a shortened working day and 3 a working day; Saturdays and Sundays
// not listed are days off. Holiday titles and other elements are ignored. Errors name the line:
// "строка %d: …".
Result<XMLCalendarYear> ParseXMLCalendarXml(std::string_view text);

// A year document read from a file the user chose, in either of the service's forms (JSON or
// XML, told apart by the text, not the file name): the year is the document's own, which
// must lie within 1900 to 2999 ("в файле не указан год", "в файле указан год %d вне
// 1900-2999"); any text that is not a year document fails with the decoder's text.
Result<XMLCalendarYear> ParseXMLCalendarFile(std::string_view text);

// Fetches, decodes and converts one year.
Result<YearData> fetchXMLCalendarYear(XMLCalendarClient& client, int year);
// The same, with the shortened and named days kept.
Result<XMLCalendarYear> fetchXMLCalendarDocument(XMLCalendarClient& client, int year);

}  // namespace velmora
