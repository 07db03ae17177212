#pragma once
// The production calendar as the page sees it: the month map, which years are held, and the
// update from the online service, on request or in the background. Every change of the
// working days (an update, a file, a hand mark) moves the plan dates counted over the days it
// changed, and says which moved.

#include <vector>

#include "core/app/context.h"
#include "core/app/notifications.h"
#include "core/app/views.h"

namespace velmora {

// Thread contract: any thread; the updates block on the network (up to the client's limit
// per year) and must not run on a GUI thread.
class CalendarOps {
 public:
  CalendarOps(AppContext& ctx, Notifications& notifs);

  // One entry per day of the month; [] for a month outside 1 to 12.
  std::vector<DayInfo> CalendarMonth(int year, int month);
  // The years held, whether the current year is among them, and which of this year and the
  // next are provisional.
  CalendarView CalendarInfo();
  // Logs the years of CalendarInfo that are provisional (at start).
  void logProvisionalYears();
  // Once per data folder, at start: plans counted before years without data were answered from
  // the Labour Code took every weekday of such a year as worked; those counted over a day the
  // Code takes off move, as after any change of the calendar.
  void followCodeHolidaysOnce();
  // Fetches this year and the next; "обновление календаря: ..." when a year failed (the
  // years fetched stay merged). "calendar:changed" with the view on success.
  Result<CalendarView> UpdateCalendarNow();
  // The background refresh of start-up and of the settings: logs a failure, and sends
  // "calendar:changed" when at least one year was fetched.
  void updateCalendar();

  // A year in the online service's format from a file, for places without the network.
  // PreviewCalendarFile says what merging it would change (see YearPreview, with "path"
  // added); an empty path asks for the file through the open dialog first, and a cancelled
  // dialog gives null. ImportCalendarFile merges it as an online update would and sends
  // "calendar:changed". Errors: "файл календаря: ..." with the file's or the decoder's text.
  Result<Json> PreviewCalendarFile(const std::string& path);
  Result<CalendarView> ImportCalendarFile(const std::string& path);
  // The same for the file's text, which the browser-mode page reads itself (its open dialog
  // gives no path).
  Result<YearPreview> PreviewCalendarText(const std::string& text);
  Result<CalendarView> ImportCalendarText(const std::string& text);

  // Marks a day (YYYY-MM-DD) by hand: "holiday", "work", "short"; "" removes the mark. Logs the
  // change and sends "calendar:changed" (and "deadlines:changed" when plan dates moved).
  Result<CalendarView> SetDayMark(const std::string& date, const std::string& kind);
  // Removes the year's hand marks ("сбросить правки"), with the same log and events.
  Result<CalendarView> ClearDayMarks(int year);

 private:
  CalendarUpdate fetchTwoYears();
  Result<XMLCalendarYear> readCalendarFile(const std::string& path);
  Result<CalendarView> importYear(const XMLCalendarYear& year, const std::string& from);
  // Sends "calendar:changed" with the view and "deadlines:changed"; the view.
  CalendarView changed();
  // Moves the plan dates counted over the days that changed since `before`: each move is logged
  // and listed on one notice. Whether any moved; the caller sends "deadlines:changed".
  bool followCalendar(const Calendar::Days& before);
  // The same for a list of changed days, ascending.
  bool followDays(const std::vector<Date>& changed);

  AppContext& ctx_;
  Notifications& notifs_;
};

}  // namespace velmora
