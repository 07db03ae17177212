#pragma once
// The production calendar as the page sees it: the month map, which years are held, and the
// update from the online service, on request or in the background.

#include <vector>

#include "core/app/context.h"
#include "core/app/views.h"

namespace velmora {

// Thread contract: any thread; the updates block on the network (up to the client's limit
// per year) and must not run on a GUI thread.
class CalendarOps {
 public:
  explicit CalendarOps(AppContext& ctx);

  // One entry per day of the month; [] for a month outside 1 to 12.
  std::vector<DayInfo> CalendarMonth(int year, int month);
  // The years held and whether the current year is among them.
  CalendarView CalendarInfo();
  // Fetches this year and the next; "обновление календаря: ..." when a year failed (the
  // years fetched stay merged). "calendar:changed" with the view on success.
  Result<CalendarView> UpdateCalendarNow();
  // The background refresh of start-up and of the settings: logs a failure, and sends
  // "calendar:changed" when at least one year was fetched.
  void updateCalendar();

 private:
  CalendarUpdate fetchTwoYears();

  AppContext& ctx_;
};

}  // namespace velmora
