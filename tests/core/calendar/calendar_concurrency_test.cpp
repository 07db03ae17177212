#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/calendar/calendar.h"
#include "tests/core/calendar/calendar_test_support.h"
#include "tests/support/rendezvous.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::D;
using testing::FakeXMLCalendarClient;
using testing::YearDocument;

// The start-up refresh and a user's request each rewrite the whole file. Both fetch first
// and then merge at the same moment; neither may write back a file without the other's year.
TEST(CalendarConcurrencyTest, TwoMergesOfDifferentYearsBothSurvive) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    testing::TempDir dir;
    testing::Rendezvous fetched(2);
    auto [cal, err] =
        Calendar::Load(dir.file("calendar-РФ.json"),
                       std::make_unique<FakeXMLCalendarClient>([&](int year) -> Result<std::string> {
                         fetched.ArriveAndWait();
                         return YearDocument(year);
                       }));
    ASSERT_TRUE(err) << err.error().message;

    CalendarUpdate first, second;
    std::thread a([&] { first = cal->UpdateFromXMLCalendar({2027}); });
    std::thread b([&] { second = cal->UpdateFromXMLCalendar({2028}); });
    a.join();
    b.join();
    ASSERT_TRUE(first.Err && second.Err);
    EXPECT_EQ(cal->LoadedYears(), (std::vector<int>{2026, 2027, 2028}));

    auto [reloaded, reloadErr] = Calendar::Load(dir.file("calendar-РФ.json"), nullptr);
    ASSERT_TRUE(reloadErr) << reloadErr.error().message;
    EXPECT_EQ(reloaded->LoadedYears(), (std::vector<int>{2026, 2027, 2028}));
  }
}

// Readers never see a half-swapped map: the seeded year answers the same throughout a run
// of merges that each replace the whole map.
TEST(CalendarConcurrencyTest, ReadersDuringMergesSeeConsistentYears) {
  testing::TempDir dir;
  auto [cal, err] = Calendar::Load(dir.file("calendar-РФ.json"),
                                   std::make_unique<FakeXMLCalendarClient>(
                                       [](int year) -> Result<std::string> { return YearDocument(year); }));
  ASSERT_TRUE(err) << err.error().message;

  std::atomic<bool> done = false;
  std::atomic<int> wrong = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!done.load()) {
        if (cal->IsWorkday(D(2026, 3, 9)) != WorkdayAnswer{false, true}) ++wrong;
        if (cal->AddWorkdays(D(2026, 3, 6), 1) != D(2026, 3, 10)) ++wrong;
        if (cal->MonthMap(2026, 3)[8].Holiday != true) ++wrong;
        if (!cal->HasYear(2026)) ++wrong;
      }
    });
  }
  for (int year = 2027; year < 2047; ++year) {
    const auto update = cal->UpdateFromXMLCalendar({year});
    EXPECT_TRUE(update.Err) << update.Err.error().message;
  }
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(cal->LoadedYears().size(), 21u);
}

}  // namespace
}  // namespace velmora
