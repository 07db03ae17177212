#include "core/calendar/calendar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/calendar/calendar_test_support.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::D;
using testing::FakeXMLCalendarClient;
using testing::ReadFile;
using testing::WriteFile;
using testing::YearDocument;

constexpr const char* kSeedText = R"({
  "years": {
    "2026": {
      "holidays": [
        "01.01",
        "01.02",
        "01.05",
        "01.06",
        "01.07",
        "01.08",
        "01.09",
        "02.23",
        "03.09",
        "05.01",
        "05.11",
        "06.12",
        "11.04",
        "12.31"
      ],
      "workdays": []
    }
  }
})";

// 2026 with entries on the "wrong" weekdays: 14 March is a Saturday listed as a holiday,
// 2 March a Monday listed as a workday, and "3.08" is not a day key at all.
constexpr const char* kOddEntries = R"({"years": {"2026": {
  "holidays": ["03.11", "03.14"],
  "workdays": ["03.07", "03.02", "3.08"]}}})";

class CalendarTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.file("calendar-РФ.json"); }

  // The calendar on the file at path(), seeded when the file is missing.
  std::unique_ptr<Calendar> load(std::unique_ptr<XMLCalendarClient> client = nullptr) {
    auto [cal, err] = Calendar::Load(path(), std::move(client));
    EXPECT_TRUE(err) << err.error().message;
    return std::move(cal);
  }
  std::unique_ptr<Calendar> loadText(const std::string& text) {
    WriteFile(path(), text);
    return load();
  }
  std::unique_ptr<Calendar> loadWithService(FakeXMLCalendarClient::Answer answer) {
    return load(std::make_unique<FakeXMLCalendarClient>(std::move(answer)));
  }

  testing::TempDir dir_;
};

TEST_F(CalendarTest, MissingFileIsSeededInTheFileFormat) {
  const auto cal = load();
  EXPECT_EQ(ReadFile(path()), kSeedText);
#ifndef _WIN32  // Windows keeps no POSIX permission bits
  EXPECT_EQ(std::filesystem::status(path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
#endif
  EXPECT_EQ(cal->LoadedYears(), std::vector<int>{2026});
  EXPECT_TRUE(cal->HasYear(2026));
  EXPECT_FALSE(cal->HasYear(2027));
}

TEST_F(CalendarTest, SeedOfSeveralYearsIsWrittenInAscendingOrderWithEmptyListsAsBrackets) {
  const EmbeddedFile files[] = {{"2027.json", R"({"holidays": ["01.01"]})"},
                                {"2025.json", R"({"workdays": ["01.04"], "holidays": null})"}};
  auto [cal, err] = Calendar::Load(path(), nullptr, EmbeddedTree(files));
  ASSERT_TRUE(err) << err.error().message;
  EXPECT_EQ(ReadFile(path()), R"({
  "years": {
    "2025": {
      "holidays": [],
      "workdays": [
        "01.04"
      ]
    },
    "2027": {
      "holidays": [
        "01.01"
      ],
      "workdays": []
    }
  }
})");
  EXPECT_EQ(cal->LoadedYears(), (std::vector<int>{2025, 2027}));
}

TEST_F(CalendarTest, SeedThatDoesNotDecodeWritesNothing) {
  const EmbeddedFile files[] = {{"2026.json", R"({"holidays": ["01.01"]})"},
                                {"2027.json", R"({"holidays": 5})"}};
  auto [cal, err] = Calendar::Load(path(), nullptr, EmbeddedTree(files));
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().message.find("2027.json"), std::string::npos) << err.error().message;
  EXPECT_FALSE(std::filesystem::exists(path()));
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(cal->LoadedYears().empty());
}

// Every failed load leaves a calendar that answers from the Labour Code without data, and never
// touches the file that is there.
TEST_F(CalendarTest, FailedLoadFallsBackToTheLabourCodeAndKeepsTheFile) {
  const std::vector<std::string> texts = {
      "{oops",
      "",
      "[]",
      R"({"years": []})",
      R"({"years": {"2026": {"holidays": "01.01"}}})",
      R"({"years": {"2026": {"holidays": ["03.09"]}, "2027": {"workdays": [1]}}})",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    WriteFile(path(), text);
    auto [cal, err] = Calendar::Load(path(), nullptr);
    EXPECT_FALSE(err);
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(cal->LoadedYears().empty());
    // Without data the Labour Code answers: 8 March 2026 is a Sunday, so Monday the 9th is off.
    EXPECT_EQ(cal->IsWorkday(D(2026, 3, 9)), (WorkdayAnswer{false, false}));
    EXPECT_EQ(cal->IsWorkday(D(2026, 3, 10)), (WorkdayAnswer{true, false}));
    EXPECT_EQ(cal->IsWorkday(D(2026, 3, 7)), (WorkdayAnswer{false, false}));
    EXPECT_EQ(ReadFile(path()), text);
  }
}

TEST_F(CalendarTest, UnreadableFileOrUnwritableSeedFallsBack) {
  // The path is a folder: reading fails with something other than "missing", in the same
  // words on both systems.
  std::filesystem::create_directory(paths::PathFromUtf8(path()));
  auto [folderCal, folderErr] = Calendar::Load(path(), nullptr);
  ASSERT_FALSE(folderErr);
  EXPECT_EQ(folderErr.error().message, "read " + path() + ": " + std::strerror(EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(paths::PathFromUtf8(path())));
  EXPECT_TRUE(folderCal->LoadedYears().empty());

  // The file's folder is a plain file, so the seed cannot be written (this holds for root too).
  WriteFile(dir_.path() / "data", "not a folder");
  const auto blocked = paths::Utf8Of(dir_.path() / "data" / u8"calendar-РФ.json");
  auto [cal, err] = Calendar::Load(blocked, nullptr);
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().message.find(blocked), std::string::npos) << err.error().message;
  EXPECT_TRUE(cal->LoadedYears().empty());
  EXPECT_EQ(cal->IsWorkday(D(2026, 1, 1)), (WorkdayAnswer{false, false}));
  EXPECT_EQ(cal->IsWorkday(D(2026, 1, 12)), (WorkdayAnswer{true, false}));
  EXPECT_EQ(ReadFile(dir_.path() / "data"), "not a folder");
}

TEST_F(CalendarTest, MembersThatAreNotYearsAreSkipped) {
  const auto cal = loadText(R"({"years": {
    "abc": {"holidays": ["03.10"]}, "2026x": {"holidays": ["03.10"]}, "": {}, "20.26": {},
    "2027": {"holidays": ["01.04"]}}})");
  EXPECT_EQ(cal->LoadedYears(), std::vector<int>{2027});
  EXPECT_EQ(cal->IsWorkday(D(2027, 1, 4)), (WorkdayAnswer{false, true}));
}

struct DayCase {
  Date date;
  WorkdayAnswer want;
};

TEST_F(CalendarTest, IsWorkdayWithTheSeed) {
  const auto cal = load();
  const DayCase cases[] = {
      {D(2026, 3, 9), {false, true}},                                    // Monday, a holiday
      {D(2026, 12, 31), {false, true}},                                  // Thursday, a holiday
      {D(2026, 3, 10), {true, true}},   {D(2026, 3, 7), {false, true}},  // Saturday
      {D(2026, 1, 4), {false, true}},                                    // Sunday
      {D(2027, 1, 1), {false, false}},   // a year without data: the Code's New Year holiday
      {D(2027, 1, 11), {true, false}},   // and its first working day
      {D(2027, 1, 2), {false, false}},  {D(2025, 12, 31), {true, false}},
      {D(2101, 1, 3), {true, false}},    // past the Code's years: Monday to Friday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.date));
    EXPECT_EQ(cal->IsWorkday(c.date), c.want);
  }
}

TEST_F(CalendarTest, EntriesOnTheWrongWeekdayHaveNoEffect) {
  const auto cal = loadText(kOddEntries);
  const DayCase cases[] = {
      {D(2026, 3, 7), {true, true}},    // Saturday listed as a workday
      {D(2026, 3, 2), {true, true}},    // Monday listed as a workday: still working
      {D(2026, 3, 14), {false, true}},  // Saturday listed as a holiday: still off
      {D(2026, 3, 11), {false, true}},  // Wednesday listed as a holiday
      {D(2026, 3, 8), {false, true}},   // Sunday behind a malformed key
      {D(2026, 3, 21), {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.date));
    EXPECT_EQ(cal->IsWorkday(c.date), c.want);
  }
}

struct StepCase {
  Date from;
  int n;
  Date want;
};

TEST_F(CalendarTest, NextWorkdayAndAddWorkdays) {
  const auto cal = load();
  const StepCase next[] = {
      {D(2026, 12, 31), 1, D(2027, 1, 11)},  // into a year without data, past the Code's holidays
      {D(2026, 1, 1), 1, D(2026, 1, 12)},   // over the New Year holidays
      {D(2026, 3, 6), 1, D(2026, 3, 10)},   // over a weekend and 9 March
      {D(2026, 3, 10), 1, D(2026, 3, 11)},  // a working day is never its own successor
      {D(2027, 1, 1), 1, D(2027, 1, 11)},
      {D(2101, 1, 1), 1, D(2101, 1, 3)},  // a Saturday, past the Code's years, to Monday
  };
  for (const auto& c : next) {
    SCOPED_TRACE(FormatDate(c.from));
    EXPECT_EQ(cal->NextWorkday(c.from), c.want);
  }
  const StepCase add[] = {
      {D(2026, 3, 9), 0, D(2026, 3, 9)},  // a holiday comes back unchanged
      {D(2026, 3, 9), -5, D(2026, 3, 9)},
      {D(2026, 1, 1), 1, D(2026, 1, 12)},
      {D(2026, 1, 1), 5, D(2026, 1, 16)},
      {D(2026, 2, 20), 1, D(2026, 2, 24)},  // across a month into a holiday
      {D(2026, 12, 30), 2, D(2027, 1, 12)},  // across the year end
      {D(2028, 2, 25), 2, D(2028, 2, 29)},  // a leap day
  };
  for (const auto& c : add) {
    SCOPED_TRACE(FormatDate(c.from) + " + " + std::to_string(c.n));
    EXPECT_EQ(cal->AddWorkdays(c.from, c.n), c.want);
  }
}

// AddWorkdays walks days by hand; it must agree with asking IsWorkday day by day, across
// month and year ends, known and unknown years, and a Saturday that is worked.
TEST_F(CalendarTest, AddWorkdaysAgreesWithIsWorkdayDayByDay) {
  const auto cal = loadText(R"({"years": {
    "2026": {"holidays": ["01.01", "01.02", "03.09", "12.31"], "workdays": ["03.07", "12.26"]},
    "2028": {"holidays": ["02.28", "02.29"], "workdays": ["03.04"]}}})");
  for (auto start = D(2025, 12, 20); start < D(2028, 4, 1); start = AddDays(start, 11)) {
    for (const int n : {1, 2, 7, 20, 250}) {
      Date want = start;
      for (int found = 0; found < n;) {
        want = AddDays(want, 1);
        if (cal->IsWorkday(want).Work) ++found;
      }
      ASSERT_EQ(cal->AddWorkdays(start, n), want) << FormatDate(start) << " + " << n;
    }
  }
}

TEST_F(CalendarTest, MonthMap) {
  const auto cal = loadText(kOddEntries);
  const auto march = cal->MonthMap(2026, 3);
  ASSERT_EQ(march.size(), 31u);
  EXPECT_EQ(march[6], (DayInfo{7, true, true, false, true, false, ""}));     // worked Saturday
  EXPECT_EQ(march[10], (DayInfo{11, false, false, true, true, false, ""}));  // holiday
  EXPECT_EQ(march[13], (DayInfo{14, false, true, false, true, false, ""}));  // Saturday, not a holiday
  EXPECT_EQ(march[15], (DayInfo{16, true, false, false, true, false, ""}));
  EXPECT_EQ(Json(march[10]).dump(), R"({"day":11,"work":false,"weekend":false,"holiday":true,"known":true})");

  // 2028 has no data: provisional, with the Code's 23 February (a Wednesday) off.
  const auto feb = cal->MonthMap(2028, 2);
  ASSERT_EQ(feb.size(), 29u);
  for (std::size_t i = 0; i < feb.size(); ++i) {
    EXPECT_EQ(feb[i].Day, static_cast<int>(i + 1));
    EXPECT_FALSE(feb[i].Known);
    EXPECT_TRUE(feb[i].Provisional);
    EXPECT_EQ(feb[i].Holiday, i == 22);
    EXPECT_EQ(feb[i].Work, !feb[i].Weekend && i != 22);
  }
  EXPECT_TRUE(feb[25].Weekend);  // 26 February 2028 is a Saturday
  EXPECT_EQ(cal->MonthMap(2026, 2).size(), 28u);
  EXPECT_TRUE(cal->MonthMap(2026, 13).empty());
  EXPECT_TRUE(cal->MonthMap(2026, 0).empty());
  EXPECT_TRUE(cal->MonthMap(100000, 1).empty());
}

// ---- updates from the online service ----

TEST_F(CalendarTest, MergeKeepsOtherYearsAndWritesThemInOrder) {
  const auto cal = loadWithService([](int year) -> Result<std::string> {
    return YearDocument(year, {{1, "1,2,3,4,5,6,7,8,9,10,16,17,23,24,30,31"}});
  });
  const auto update = cal->UpdateFromXMLCalendar({2027});
  ASSERT_TRUE(update.Err) << update.Err.error().message;
  EXPECT_EQ(update.Years, std::vector<int>{2027});
  EXPECT_EQ(cal->LoadedYears(), (std::vector<int>{2026, 2027}));
  EXPECT_EQ(cal->IsWorkday(D(2027, 1, 4)), (WorkdayAnswer{false, true}));
  EXPECT_EQ(cal->IsWorkday(D(2026, 3, 9)), (WorkdayAnswer{false, true}));

  const std::string text = ReadFile(path());
  ASSERT_NE(text.find("\"2027\""), std::string::npos);
  EXPECT_LT(text.find("\"2026\""), text.find("\"2027\""));
  EXPECT_NE(text.back(), '\n');
  auto file = calendar::DecodeFile(text);
  ASSERT_TRUE(file);
  auto seed = calendar::DecodeFile(kSeedText);
  EXPECT_EQ(file->Years.at("2026"), seed->Years.at("2026"));
  EXPECT_EQ(file->Years.at("2027").Holidays,
            (std::vector<std::string>{"01.01", "01.04", "01.05", "01.06", "01.07", "01.08"}));
  EXPECT_TRUE(file->Years.at("2027").Workdays.empty());

  // What was merged is what a later start reads.
  auto [again, err] = Calendar::Load(path(), nullptr);
  ASSERT_TRUE(err);
  EXPECT_EQ(again->LoadedYears(), (std::vector<int>{2026, 2027}));
}

TEST_F(CalendarTest, FailedYearsDoNotStopOthersAndTheLastErrorIsReported) {
  const auto cal = loadWithService([](int year) -> Result<std::string> {
    switch (year) {
      case 2027:
        return Fail("сеть недоступна");
      case 2028:
        return YearDocument(2028);
      case 2029:
        return std::string("<html>");
      case 2030:
        return YearDocument(2030, {{5, "1,2,3,a"}});
      default:
        return Fail("неожиданный год " + std::to_string(year));
    }
  });
  const std::string before = ReadFile(path());

  auto update = cal->UpdateFromXMLCalendar({2027, 2028});
  EXPECT_EQ(update.Years, std::vector<int>{2028});
  ASSERT_FALSE(update.Err);
  EXPECT_EQ(update.Err.error().message, "сеть недоступна");  // a later success does not clear it

  update = cal->UpdateFromXMLCalendar({2029, 2030});
  EXPECT_TRUE(update.Years.empty());
  ASSERT_FALSE(update.Err);
  EXPECT_EQ(update.Err.error().message, "xmlcalendar: не разобран день \"a\"");
  EXPECT_EQ(cal->LoadedYears(), (std::vector<int>{2026, 2028}));
  EXPECT_EQ(ReadFile(path()).find("2029"), std::string::npos);
  EXPECT_NE(before, ReadFile(path()));
}

TEST_F(CalendarTest, UpdateWithoutServiceFailsEveryYear) {
  const auto cal = load();
  const auto update = cal->UpdateFromXMLCalendar({2026, 2027});
  EXPECT_TRUE(update.Years.empty());
  EXPECT_FALSE(update.Err);
  EXPECT_EQ(ReadFile(path()), kSeedText);
}

TEST_F(CalendarTest, UnwritableFileFailsTheMergeAndLeavesTheYearsInMemory) {
  const auto folder = dir_.path() / "data";
  std::filesystem::create_directory(folder);
  auto [cal, err] = Calendar::Load(paths::Utf8Of(folder / u8"calendar-РФ.json"),
                                   std::make_unique<FakeXMLCalendarClient>(
                                       [](int year) -> Result<std::string> { return YearDocument(year); }));
  ASSERT_TRUE(err);
  std::filesystem::remove_all(folder);
  WriteFile(folder, "not a folder");

  const auto update = cal->UpdateFromXMLCalendar({2027});
  EXPECT_TRUE(update.Years.empty());
  EXPECT_FALSE(update.Err);
  EXPECT_EQ(cal->LoadedYears(), std::vector<int>{2026});
  EXPECT_EQ(cal->IsWorkday(D(2026, 3, 9)), (WorkdayAnswer{false, true}));
}

// A file the calendar could not load still gives up what decodes: the merge keeps valid
// years and members that are not years, and drops only what is not a year's data.
TEST_F(CalendarTest, MergeIntoAPartlyBrokenFileKeepsWhatDecodes) {
  WriteFile(path(), R"({"years": {
    "2026": {"holidays": ["03.09"]}, "notes": {"holidays": []}, "2025": {"holidays": 5}}})");
  auto [cal, err] =
      Calendar::Load(path(), std::make_unique<FakeXMLCalendarClient>(
                                 [](int year) -> Result<std::string> { return YearDocument(year); }));
  ASSERT_FALSE(err);
  EXPECT_TRUE(cal->LoadedYears().empty());

  const auto update = cal->UpdateFromXMLCalendar({2027});
  ASSERT_TRUE(update.Err) << update.Err.error().message;
  EXPECT_EQ(cal->LoadedYears(), (std::vector<int>{2026, 2027}));
  EXPECT_EQ(cal->IsWorkday(D(2026, 3, 9)), (WorkdayAnswer{false, true}));
  auto file = calendar::DecodeFile(ReadFile(path()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Years.size(), 3u);
  EXPECT_TRUE(file->Years.contains("notes"));
  EXPECT_FALSE(file->Years.contains("2025"));
}

}  // namespace
}  // namespace velmora
