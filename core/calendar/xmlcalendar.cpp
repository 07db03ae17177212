/*
 * Turns a year document of the online calendar service into the calendar's own lists of holidays
 * and worked weekends. JSON from the service or from a chosen file is decoded and handed to
 * ReadXMLCalendarYear, which notes in a DocumentDays table what is said of each month and day.
 * YearFromDocumentDays then sets that table against the real dates of one year. That year is the
 * caller's for a fetched document and the document's own for a chosen file. The client's host,
 * port and authority file come from the environment.
 */
#include "core/calendar/xmlcalendar.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/base/date.h"
#include "core/base/text.h"

namespace velmora {

namespace {

// Month first and zero-padded: 9 May gives "05.09", so the order of keys as text is the order of
// dates.
std::string dayKey(const Date& d) {
  return fmt::format("{:02}.{:02}", static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

}  // namespace

XMLCalendarOptions XMLCalendarOptionsFromEnv(const paths::Environment& env) {
  XMLCalendarOptions options;
  if (!env.xmlCalendarHost.empty()) {
    std::string_view text = env.xmlCalendarHost;
    // "host:port", "[v6]:port"; a bare IPv6 address has more than one colon and no port.
    const auto colon = text.rfind(':');
    const std::string_view head = colon == std::string_view::npos ? text : text.substr(0, colon);
    const std::string_view tail =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    int port = 0;
    // The text after the last colon counts as a port only if all of it is a number from 1 to 65535
    // and the part before it has no other colon or ends with "]". "[::1]:8443" gives host "[::1]"
    // and port 8443, while "::1" and "host:99999" stay whole as the host. A number too large for
    // int leaves port at 0 and fails the range test too.
    const bool hasPort =
        !tail.empty() && (head.find(':') == std::string_view::npos || head.ends_with(']')) &&
        std::from_chars(tail.data(), tail.data() + tail.size(), port).ptr == tail.data() + tail.size() &&
        port > 0 && port < 65536;
    options.Host = std::string(hasPort ? head : text);
    if (hasPort) options.Port = port;
  }
  if (!env.xmlCalendarCA.empty()) options.CABundle = env.xmlCalendarCA;
  return options;
}

Status FromJson(const Json& j, xmlCalMonth& m) {
  return ReadFields(j, "month", m.Month, "days", m.Days);
}

// A document without a year leaves Year at 0, which ParseXMLCalendarFile reports as a missing
// year.
Status FromJson(const Json& j, xmlCalJSON& doc) {
  return ReadFields(j, "year", doc.Year, "months", doc.Months);
}

Result<YearData> ConvertXMLCalendar(const xmlCalJSON& doc, int year) {
  auto read = ReadXMLCalendarYear(doc, year);
  if (!read) return Fail(read.error());
  return std::move(read->Data);
}

Result<XMLCalendarYear> ReadXMLCalendarYear(const xmlCalJSON& doc, int year) {
  // Items naming a month or day that no date has are checked but can never match a date.
  DocumentDays marks{};
  // A day named twice keeps what its last item says, as each item overwrites the slot.
  for (const auto& month : doc.Months) {
    if (month.Days.empty()) continue;
    std::string_view rest = month.Days;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string item = Trim(rest.substr(0, comma));
      if (!item.empty()) {
        std::string_view number = item;
        // Taken before the marks are stripped, since it decides the kind: "3*" is a shortened day,
        // "4+" and a plain "1" are days off.
        const char last = number.back();
        while (!number.empty() && (number.back() == '*' || number.back() == '+')) number.remove_suffix(1);
        const auto day = calendar::ParseDecimal(number);
        if (!day) return Fail("xmlcalendar: не разобран день " + Quote(item));
        if (month.Month >= 1 && month.Month <= 12 && *day >= 1 && *day <= 31)
          marks[static_cast<std::size_t>(
              calendar::DaySlot(static_cast<unsigned>(month.Month), static_cast<unsigned>(*day)))] =
              last == '*' ? DocumentDay::shortened : DocumentDay::off;
      }
      if (comma == std::string_view::npos) break;
      // The comma has to go too; otherwise the next pass would find it again at position 0 and the
      // loop would never end.
      rest.remove_prefix(comma + 1);
    }
  }
  return YearFromDocumentDays(marks, year);
}

XMLCalendarYear YearFromDocumentDays(const DocumentDays& marks, int year) {
  XMLCalendarYear out;
  out.Year = year;
  // Going through the real dates gives the lists in date order and drops a mark on 29 February
  // when the year has none.
  for (const Date& date : DaysOfYear(year)) {
    const auto slot = static_cast<std::size_t>(
        calendar::DaySlot(static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())));
    if (marks[slot] != DocumentDay::none) out.Named.push_back(dayKey(date));
    if (marks[slot] == DocumentDay::shortened) out.Shortened.push_back(dayKey(date));
    // In 2025, with January given as "1,3*", 1 January (a Wednesday) becomes a holiday, 3 January
    // (a Friday) goes only to Named and Shortened, and 4 January (an unlisted Saturday) becomes a
    // workday. A Saturday marked "*" lands in Workdays as well as in Shortened.
    if (IsWeekend(date)) {
      if (marks[slot] != DocumentDay::off) out.Data.Workdays.push_back(dayKey(date));
    } else if (marks[slot] == DocumentDay::off) {
      out.Data.Holidays.push_back(dayKey(date));
    }
  }
  return out;
}

Result<XMLCalendarYear> ParseXMLCalendarFile(std::string_view text) {
  // The first thing after a byte-order mark and blanks tells the form.
  std::string_view head = text;
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  // For blank text find_first_not_of gives npos; min caps it at the length, since remove_prefix
  // must not go past the end. The head is then empty and is refused below.
  head.remove_prefix(std::min(head.find_first_not_of(" \t\r\n"), head.size()));
  if (head.starts_with('<')) return ParseXMLCalendarXml(text);
  if (!head.starts_with('{')) return Fail("это не год производственного календаря: ожидается JSON или XML");
  auto json = ParseJson(text);
  if (!json) return Fail(json.error());
  auto doc = Decode<xmlCalJSON>(*json);
  if (!doc) return Fail(doc.error());
  if (doc->Year == 0) return Fail("в файле не указан год");
  if (doc->Year < 1900 || doc->Year > 2999) return Fail(fmt::format("в файле указан год {} вне 1900-2999", doc->Year));
  return ReadXMLCalendarYear(*doc, doc->Year);
}

Result<YearData> fetchXMLCalendarYear(XMLCalendarClient& client, int year) {
  auto read = fetchXMLCalendarDocument(client, year);
  if (!read) return Fail(read.error());
  return std::move(read->Data);
}

Result<XMLCalendarYear> fetchXMLCalendarDocument(XMLCalendarClient& client, int year) {
  auto body = client.FetchYear(year);
  if (!body) return Fail(body.error());
  auto json = ParseJson(*body);
  if (!json) return Fail(json.error());
  auto doc = Decode<xmlCalJSON>(*json);
  if (!doc) return Fail(doc.error());
  // The requested year decides which dates are weekends, even if the document carries another
  // year.
  return ReadXMLCalendarYear(*doc, year);
}

}  // namespace velmora
