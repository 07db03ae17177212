/*
 * Reads and changes the production calendar held in the context and makes the plan dates follow
 * it. Updates, imports and hand marks share one order: copy the current days, change the calendar,
 * then let followCalendar compare the copy with the new state and move the plans counted over the
 * days that differ. Moves are logged and gathered into one notice. A successful change requested
 * by the page ends in changed(), which sends the events and returns the view. Files and pasted
 * text go through the same parser, and a preview reports what a merge would do without merging.
 */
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

namespace {

// DD.MM.YYYY, as the page shows dates.
std::string shownDate(const std::string& iso) {
  // Cuts an ISO date by position: "2025-03-08" gives "08" from offset 8, "03" from offset 5 and
  // "2025" from offset 0, so "08.03.2025". Text of another length, an empty one included, is
  // returned as it came, which also keeps substr within its range.
  return iso.size() == 10 ? iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) : iso;
}

}  // namespace

CalendarOps::CalendarOps(AppContext& ctx, Notifications& notifs) : ctx_(ctx), notifs_(notifs) {}

std::vector<DayInfo> CalendarOps::CalendarMonth(int year, int month) { return ctx_.calendar.MonthMap(year, month); }

CalendarView CalendarOps::CalendarInfo() {
  const int year = static_cast<int>(ctx_.clock.Today().year());
  CalendarView view{ctx_.calendar.LoadedYears(), ctx_.calendar.HasYear(year), ctx_.calendar.MarkedYears(), {}};
  // Only this year and the next are asked about, the same pair fetchTwoYears requests, so the list
  // is ascending and holds two years at most.
  for (const int y : {year, year + 1})
    if (ctx_.calendar.IsProvisional(y)) view.ProvisionalYears.push_back(y);
  return view;
}

void CalendarOps::logProvisionalYears() {
  for (const int year : CalendarInfo().ProvisionalYears)
    logging::Infof("календарь на {} год предварительный: праздники по ТК РФ, переносы ещё не утверждены", year);
}

// The flag in the store makes this a one-time step. If the flag can't be read, nothing moves and
// the next start tries again.
void CalendarOps::followCodeHolidaysOnce() {
  constexpr const char* kDone = "plans_follow_code_holidays";
  auto done = ctx_.store.GetKV(kDone);
  if (!done || *done == "1") return;
  // There is no earlier copy of the days to compare with here, so the provisional days themselves
  // are passed as the changed ones. The flag is written after this call, so a run stopped in
  // between repeats the step instead of losing it.
  followDays(ctx_.calendar.ProvisionalDays());
  if (auto st = ctx_.store.SetKV(kDone, "1"); !st) logging::Errorf("пересчёт сроков по календарю: {}", st.error().message);
}

bool CalendarOps::followCalendar(const Calendar::Days& before) {
  return followDays(ctx_.calendar.DaysChangedSince(before));
}

// Shared end of every calendar change: the tracker moves the plans, and each move becomes a log
// line and a line of the notice. The caller learns whether anything moved and decides about
// events, since none is sent from here.
bool CalendarOps::followDays(const std::vector<Date>& changed) {
  if (changed.empty()) return false;
  PlanMoves moved = ctx_.tracker.FollowCalendar(changed);
  // An error doesn't end the method: moves returned along with it are still logged and shown to
  // the user.
  if (!moved.Err) logging::Errorf("пересчёт сроков по календарю: {}", moved.Err.error().message);
  if (moved.Moves.empty()) return false;
  std::vector<std::string> lines;
  for (const PlanMove& m : moved.Moves) {
    lines.push_back(fmt::format("срок «{}» перенесён с {} на {}: изменён производственный календарь", m.TrackName,
                                shownDate(m.From), shownDate(m.To)));
    logging::Infof("{}", lines.back());
  }
  // One notice carries all the moves, one per line, so a change that shifts ten plans raises a
  // single notice and not ten.
  StepNote notice;
  notice.CycleID = kCalendarMovesNote;
  notice.Kind = "notice";
  notice.TrackName = "Сроки перенесены";
  notice.Text = fmt::format("{}", fmt::join(lines, "\n"));
  notifs_.addNotice(notice);
  return true;
}

CalendarUpdate CalendarOps::fetchTwoYears() {
  const int year = static_cast<int>(ctx_.clock.Today().year());
  // The next year is included because plans can run over New Year: on 30 December 2025 this asks
  // for 2025 and 2026.
  return ctx_.calendar.UpdateFromXMLCalendar({year, year + 1});
}

Result<CalendarView> CalendarOps::UpdateCalendarNow() {
  // The copy must be taken before the fetch, because the fetch merges into the same calendar and
  // the comparison would otherwise find no difference.
  const auto before = ctx_.calendar.Current();
  CalendarUpdate update = fetchTwoYears();
  // Runs before the error check: one year may have been merged though the other failed, and plans
  // counted over its days have to move in that case too.
  const bool moved = followCalendar(before);
  if (!update.MarksReplaced.empty())
    logging::Infof("обновление календаря заменило правки: {}", fmt::join(update.MarksReplaced, ", "));
  if (!update.Err) {
    // The failure path skips changed(), so moved plan dates need their own event for the page to
    // redraw them.
    if (moved) ctx_.emit(Event::DeadlinesChanged);
    return Fail(update.Err.error().wrap("обновление календаря"));
  }
  return changed();
}

void CalendarOps::updateCalendar() {
  const auto before = ctx_.calendar.Current();
  CalendarUpdate update = fetchTwoYears();
  followCalendar(before);
  if (!update.Err)
    logging::Infof("автообновление календаря: {} (обновлены: [{}])", update.Err.error().message,
                   fmt::join(update.Years, " "));
  if (!update.MarksReplaced.empty())
    logging::Infof("автообновление календаря заменило правки: {}", fmt::join(update.MarksReplaced, ", "));
  // Unlike UpdateCalendarNow, a partial success is announced: if this year arrived and the next
  // failed, the failure is logged above and the page still gets the new view.
  if (!update.Years.empty()) changed();
}

Result<XMLCalendarYear> CalendarOps::readCalendarFile(const std::string& path) {
  // A year document is a few kilobytes; anything far larger is not one.
  std::error_code ec;
  // The size is checked before reading, so a huge file is never loaded into memory. The error_code
  // overload doesn't throw; when the size can't be found, the check is passed over and
  // ReadRegularFile below gets to report the problem.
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
                                                {{"Календарь (*.json, *.xml)", "*.json;*.xml"}, {"Все файлы", "*"}});
    if (!picked) return Fail(picked.error());
    // A cancelled dialog is not an error: null lets the page tell it from a preview and from a
    // failure.
    if (picked->empty()) return Json(nullptr);
    chosen = std::move(*picked);
  }
  auto year = readCalendarFile(chosen);
  if (!year) return Fail(year.error());
  Json out = ctx_.calendar.Preview(*year);
  // With an empty argument the page doesn't know which file was picked, so the path goes back with
  // the preview and can be handed to ImportCalendarFile.
  out["path"] = chosen;
  return out;
}

// Reads and parses the file anew, so what is merged is its content at this moment, not what an
// earlier preview saw. No dialog is opened here for an empty path.
Result<CalendarView> CalendarOps::ImportCalendarFile(const std::string& path) {
  auto year = readCalendarFile(path);
  if (!year) return Fail(year.error());
  return importYear(*year, QuoteVerbatim(path));
}

Result<YearPreview> CalendarOps::PreviewCalendarText(const std::string& text) {
  // The same limit as for files, counted in bytes of the text and applied before parsing; a text
  // of exactly the limit is accepted.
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

// Common end of both imports; `from` only names the source in the log.
Result<CalendarView> CalendarOps::importYear(const XMLCalendarYear& year, const std::string& from) {
  const auto before = ctx_.calendar.Current();
  auto replaced = ctx_.calendar.MergeYear(year);
  // Comes before the error check, so the plans match whatever the calendar holds after the merge,
  // even if it reported a failure.
  followCalendar(before);
  if (!replaced) return Fail(replaced.error().wrap("загрузка календаря"));
  logging::Infof("календарь: {} год загружен из {}", year.Year, from);
  if (!replaced->empty())
    logging::Infof("календарь: загрузка заменила правки: {}", fmt::join(*replaced, ", "));
  return changed();
}

Result<CalendarView> CalendarOps::SetDayMark(const std::string& date, const std::string& kind) {
  const auto day = ParseDate(date);
  if (!day) return Fail("дата " + Quote(date) + " не разобрана");
  // Kept under another name because `before` below is the day's previous mark, used in the log,
  // while this is the whole calendar for the comparison.
  const auto days = ctx_.calendar.Current();
  auto before = ctx_.calendar.SetDayMark(*day, kind);
  if (!before) return Fail(before.error());
  followCalendar(days);
  logging::Infof("календарь: правка {}: {} -> {}", date, before->empty() ? "нет" : *before,
                 kind.empty() ? "нет" : kind);
  return changed();
}

Result<CalendarView> CalendarOps::ClearDayMarks(int year) {
  // Read before the clearing, which removes them: the log below needs the old marks to list what
  // was dropped.
  const auto marks = ctx_.calendar.DayMarksOf(year);
  const auto before = ctx_.calendar.Current();
  auto removed = ctx_.calendar.ClearDayMarks(year);
  followCalendar(before);
  if (!removed) return Fail(removed.error());
  if (*removed > 0) {
    std::vector<std::string> listed;
    for (const auto& [key, kind] : marks) listed.push_back(key + " (" + kind + ")");
    logging::Infof("календарь: правки {} года сброшены: {}", year, fmt::join(listed, ", "));
  }
  return changed();
}

// Call it after followCalendar, so that a page reloading its deadlines on these events finds the
// moved dates. The view is built once, and the event and the caller get the same one.
CalendarView CalendarOps::changed() {
  CalendarView view = CalendarInfo();
  ctx_.emit(Event::CalendarChanged, Json::array({Json(view)}));
  // Plan dates, and whether they are provisional, follow the calendar.
  ctx_.emit(Event::DeadlinesChanged);
  return view;
}

}  // namespace velmora
