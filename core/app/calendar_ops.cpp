#include "core/app/calendar_ops.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <system_error>

#include "core/base/text.h"
#include "core/logging/logging.h"
#include "core/paths/files.h"
#include "core/paths/path_text.h"

namespace velmora {

CalendarOps::CalendarOps(AppContext& ctx) : ctx_(ctx) {}

std::vector<DayInfo> CalendarOps::CalendarMonth(int year, int month) { return ctx_.calendar.MonthMap(year, month); }

CalendarView CalendarOps::CalendarInfo() {
  const int year = static_cast<int>(ctx_.clock.Today().year());
  return CalendarView{ctx_.calendar.LoadedYears(), ctx_.calendar.HasYear(year), ctx_.calendar.MarkedYears()};
}

CalendarUpdate CalendarOps::fetchTwoYears() {
  const int year = static_cast<int>(ctx_.clock.Today().year());
  return ctx_.calendar.UpdateFromXMLCalendar({year, year + 1});
}

Result<CalendarView> CalendarOps::UpdateCalendarNow() {
  CalendarUpdate update = fetchTwoYears();
  CalendarView view = CalendarInfo();
  if (!update.MarksReplaced.empty())
    logging::Infof("обновление календаря заменило правки: {}", fmt::join(update.MarksReplaced, ", "));
  if (!update.Err) return Fail(update.Err.error().wrap("обновление календаря"));
  ctx_.emit(Event::CalendarChanged, Json::array({Json(view)}));
  return view;
}

void CalendarOps::updateCalendar() {
  CalendarUpdate update = fetchTwoYears();
  if (!update.Err)
    logging::Infof("автообновление календаря: {} (обновлены: [{}])", update.Err.error().message,
                   fmt::join(update.Years, " "));
  if (!update.MarksReplaced.empty())
    logging::Infof("автообновление календаря заменило правки: {}", fmt::join(update.MarksReplaced, ", "));
  if (!update.Years.empty()) ctx_.emit(Event::CalendarChanged, Json::array({Json(CalendarInfo())}));
}

Result<XMLCalendarYear> CalendarOps::readCalendarFile(const std::string& path) {
  // A year document is a few kilobytes; anything far larger is not one.
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(paths::PathFromUtf8(path), ec); !ec && size > kXMLCalendarMaxBody)
    return Fail(fmt::format("файл календаря: {} длиннее {} байт", QuoteVerbatim(path), kXMLCalendarMaxBody));
  auto text = files::ReadRegularFile(path);
  if (!text) return Fail(text.error().wrap("файл календаря"));
  auto year = ParseXMLCalendarFile(*text);
  if (!year) return Fail(year.error().wrap("файл календаря"));
  return year;
}

Result<Json> CalendarOps::PreviewCalendarFile(const std::string& path) {
  std::string chosen = path;
  if (chosen.empty()) {
    auto picked = ctx_.desktop.dialogs.PickFile("Файл производственного календаря",
                                                {{"Календарь (*.json)", "*.json"}, {"Все файлы", "*"}});
    if (!picked) return Fail(picked.error());
    if (picked->empty()) return Json(nullptr);
    chosen = std::move(*picked);
  }
  auto year = readCalendarFile(chosen);
  if (!year) return Fail(year.error());
  Json out = ctx_.calendar.Preview(*year);
  out["path"] = chosen;
  return out;
}

Result<CalendarView> CalendarOps::ImportCalendarFile(const std::string& path) {
  auto year = readCalendarFile(path);
  if (!year) return Fail(year.error());
  return importYear(*year, QuoteVerbatim(path));
}

Result<YearPreview> CalendarOps::PreviewCalendarText(const std::string& text) {
  if (text.size() > kXMLCalendarMaxBody)
    return Fail(fmt::format("файл календаря: длиннее {} байт", kXMLCalendarMaxBody));
  auto year = ParseXMLCalendarFile(text);
  if (!year) return Fail(year.error().wrap("файл календаря"));
  return ctx_.calendar.Preview(*year);
}

Result<CalendarView> CalendarOps::ImportCalendarText(const std::string& text) {
  if (text.size() > kXMLCalendarMaxBody)
    return Fail(fmt::format("файл календаря: длиннее {} байт", kXMLCalendarMaxBody));
  auto year = ParseXMLCalendarFile(text);
  if (!year) return Fail(year.error().wrap("файл календаря"));
  return importYear(*year, "файла браузера");
}

Result<CalendarView> CalendarOps::importYear(const XMLCalendarYear& year, const std::string& from) {
  auto replaced = ctx_.calendar.MergeYear(year);
  if (!replaced) return Fail(replaced.error().wrap("загрузка календаря"));
  logging::Infof("календарь: {} год загружен из {}", year.Year, from);
  if (!replaced->empty())
    logging::Infof("календарь: загрузка заменила правки: {}", fmt::join(*replaced, ", "));
  return changed();
}

Result<CalendarView> CalendarOps::SetDayMark(const std::string& date, const std::string& kind) {
  const auto day = ParseDate(date);
  if (!day) return Fail("дата " + Quote(date) + " не разобрана");
  auto before = ctx_.calendar.SetDayMark(*day, kind);
  if (!before) return Fail(before.error());
  logging::Infof("календарь: правка {}: {} -> {}", date, before->empty() ? "нет" : *before,
                 kind.empty() ? "нет" : kind);
  return changed();
}

Result<CalendarView> CalendarOps::ClearDayMarks(int year) {
  const auto marks = ctx_.calendar.DayMarksOf(year);
  auto removed = ctx_.calendar.ClearDayMarks(year);
  if (!removed) return Fail(removed.error());
  if (*removed > 0) {
    std::vector<std::string> listed;
    for (const auto& [key, kind] : marks) listed.push_back(key + " (" + kind + ")");
    logging::Infof("календарь: правки {} года сброшены: {}", year, fmt::join(listed, ", "));
  }
  return changed();
}

CalendarView CalendarOps::changed() {
  CalendarView view = CalendarInfo();
  ctx_.emit(Event::CalendarChanged, Json::array({Json(view)}));
  // Plan dates shown in the tab follow the calendar.
  ctx_.emit(Event::DeadlinesChanged);
  return view;
}

}  // namespace velmora
