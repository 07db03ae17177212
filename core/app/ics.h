#pragma once
// The deadlines as an iCalendar text (RFC 5545) that calendar programs import or subscribe
// to: one all-day event per planned step, its reminders as alarms.
//
// Dates stay dates: an all-day event has no time zone, and alarms are offsets from the
// start of that day, so the file means the same in any zone the reader sits in.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.h"

namespace velmora::ics {

// One alarm: minutes from the start of the event's day (negative: before it), repeated daily
// `repeatDays` more times (0: once).
struct Alarm {
  int offsetMinutes = 0;
  int repeatDays = 0;
  std::string text;
};

struct Event {
  std::string uid;  // stable across exports, so a second import updates the first
  Date date;
  std::string summary;
  std::string description;
  std::vector<Alarm> alarms;
};

// A TEXT value with backslash, semicolon, comma and line ends escaped; other control
// characters, which TEXT may not hold, are dropped.
std::string EscapeText(std::string_view text);

// One content line folded to lines of at most 75 octets (a continuation starts with a
// blank), never inside a UTF-8 sequence, each ended by CRLF.
std::string FoldLine(std::string_view line);

// A duration value for an alarm's trigger: "-P1DT15H", "PT9H", "PT0S".
std::string TriggerDuration(int offsetMinutes);

// The whole calendar; `stamp` is the moment written as each event's DTSTAMP.
std::string Calendar(const std::vector<Event>& events, std::chrono::sys_seconds stamp);

}  // namespace velmora::ics
