#include "core/app/calendar_ops.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/logging/logging.h"

namespace velmora {

CalendarOps::CalendarOps(AppContext& ctx) : ctx_(ctx) {}

std::vector<DayInfo> CalendarOps::CalendarMonth(int year, int month) { return ctx_.calendar.MonthMap(year, month); }

CalendarView CalendarOps::CalendarInfo() {
  const int year = static_cast<int>(ctx_.clock.Today().year());
  return CalendarView{ctx_.calendar.LoadedYears(), ctx_.calendar.HasYear(year)};
}

CalendarUpdate CalendarOps::fetchTwoYears() {
  const int year = static_cast<int>(ctx_.clock.Today().year());
  return ctx_.calendar.UpdateFromXMLCalendar({year, year + 1});
}

Result<CalendarView> CalendarOps::UpdateCalendarNow() {
  CalendarUpdate update = fetchTwoYears();
  CalendarView view = CalendarInfo();
  if (!update.Err) return Fail(update.Err.error().wrap("обновление календаря"));
  ctx_.emit(Event::CalendarChanged, Json::array({Json(view)}));
  return view;
}

void CalendarOps::updateCalendar() {
  CalendarUpdate update = fetchTwoYears();
  if (!update.Err)
    logging::Infof("автообновление календаря: {} (обновлены: [{}])", update.Err.error().message,
                   fmt::join(update.Years, " "));
  if (!update.Years.empty()) ctx_.emit(Event::CalendarChanged, Json::array({Json(CalendarInfo())}));
}

}  // namespace velmora
