/*
 * Builds the calendar text in memory. Calendar emits the lines in order and passes each through
 * FoldLine, which adds the line end; EscapeText treats free text before it is joined to its
 * property name. Escaping has to come before folding, because the CRLF and blank that a fold
 * inserts must stay unescaped. No state is kept between calls.
 */
#include "core/app/ics.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdlib>

namespace velmora::ics {

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        // CRLF and a lone CR are one line end each.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      default:
        // Tab passes. The cast keeps bytes from 0x80 up, the parts of UTF-8 letters, from counting
        // as below 0x20 where char is signed.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f') break;
        out += c;
    }
  }
  return out;
}

std::string FoldLine(std::string_view line) {
  constexpr std::size_t kMaxOctets = 75;
  std::string out;
  out.reserve(line.size() + line.size() / 64 * 3 + 2);
  std::size_t room = kMaxOctets;
  while (line.size() > room) {
    // line[cut] is the first byte of the next line, in range because the line is longer than room.
    // If a two-byte letter takes octets 75 and 76, cut steps back from 75 to 74 and the whole
    // letter moves on.
    std::size_t cut = room;
    // Back up to the first byte of a UTF-8 sequence (continuation bytes are 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    // A cut of 0 would remove nothing and the loop would never end.
    if (cut == 0) cut = room;  // not UTF-8 at all: cut where the octets run out
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    room = kMaxOctets - 1;  // the leading blank counts
  }
  out.append(line);
  out += "\r\n";
  return out;
}

std::string TriggerDuration(int offsetMinutes) {
  // Without this case zero would come out as a bare "P", which is no duration.
  if (offsetMinutes == 0) return "PT0S";
  std::string out = offsetMinutes < 0 ? "-P" : "P";
  int rest = std::abs(offsetMinutes);
  const int days = rest / 1440;
  rest %= 1440;
  if (days > 0) out += fmt::format("{}D", days);
  // "T" is written only before a time part: -1440 gives "-P1D", while -1530 leaves 90 minutes
  // after the day and gives "-P1DT1H30M".
  if (rest > 0) {
    out += 'T';
    if (rest / 60 > 0) out += fmt::format("{}H", rest / 60);
    if (rest % 60 > 0) out += fmt::format("{}M", rest % 60);
  }
  return out;
}

namespace {

std::string dateValue(const Date& d) {
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

}  // namespace

std::string Calendar(const std::vector<Event>& events, std::chrono::sys_seconds stamp) {
  const std::string dtstamp = fmt::format("{:%Y%m%dT%H%M%SZ}", stamp);
  std::string out;
  const auto line = [&out](std::string_view text) { out += FoldLine(text); };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Velmora//Сроки//RU");
  line("CALSCALE:GREGORIAN");
  line("METHOD:PUBLISH");
  line("X-WR-CALNAME:" + EscapeText("Velmora — сроки"));
  for (const Event& e : events) {
    line("BEGIN:VEVENT");
    line("UID:" + EscapeText(e.uid));
    line("DTSTAMP:" + dtstamp);
    line("DTSTART;VALUE=DATE:" + dateValue(e.date));
    // DTEND is exclusive, so an all-day event ends on the following date.
    line("DTEND;VALUE=DATE:" + dateValue(AddDays(e.date, 1)));
    line("SUMMARY:" + EscapeText(e.summary));
    if (!e.description.empty()) line("DESCRIPTION:" + EscapeText(e.description));
    line("TRANSP:TRANSPARENT");
    for (const Alarm& a : e.alarms) {
      line("BEGIN:VALARM");
      line("ACTION:DISPLAY");
      line("DESCRIPTION:" + EscapeText(a.text.empty() ? e.summary : a.text));
      line("TRIGGER:" + TriggerDuration(a.offsetMinutes));
      // REPEAT and DURATION must appear together; a repeatDays of 2 gives three alarms, one day
      // apart.
      if (a.repeatDays > 0) {
        line(fmt::format("REPEAT:{}", a.repeatDays));
        line("DURATION:P1D");
      }
      line("END:VALARM");
    }
    line("END:VEVENT");
  }
  line("END:VCALENDAR");
  return out;
}

}  // namespace velmora::ics
