// The deadlines as an iCalendar text: the escaping and folding rules on their own, and a whole
// export of hostile track names read back by Python's icalendar parser.

#include "core/app/ics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/app/app_fixture.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

// Backslash, semicolon and comma get a backslash in front, and a line break of any form becomes
// the two characters \n.
TEST(IcsText, EscapesTheCharactersTextMayNotHoldBare) {
  // CRLF must give one \n and not two, and a lone CR counts as a break as well. A backslash and n
  // typed by the user get the backslash doubled, so they do not read back as a line break. The
  // control character 0x07 is dropped, while a tab stays.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"просто", "просто"},
      {"a;b,c\\d", "a\\;b\\,c\\\\d"},
      {"две\nстроки", "две\\nстроки"},
      {"CRLF\r\nи CR\rконец", "CRLF\\nи CR\\nконец"},
      {"\\n буквально", "\\\\n буквально"},
      {std::string("звон\x07 и\tтаб"), "звон и\tтаб"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ics::EscapeText(in), out) << in;
}

// The limit counts octets, not letters, and leaves out the CRLF. A continuation line starts with
// one space that is not part of the text and does count towards its 75.
TEST(IcsText, FoldsAt75OctetsWithoutCuttingUtf8) {
  EXPECT_EQ(ics::FoldLine("SUMMARY:коротко"), "SUMMARY:коротко\r\n");
  const std::string ascii(75, 'a');
  EXPECT_EQ(ics::FoldLine(ascii), ascii + "\r\n");
  // One octet over the limit: the 76th moves to a line of its own behind the space.
  EXPECT_EQ(ics::FoldLine(ascii + "b"), ascii + "\r\n b\r\n");

  // Two octets, then two-octet letters: the 76th octet is the second half of a letter, so
  // the first line ends one octet early.
  std::string cyrillic = "SS";
  // The text is 2 + 100 * 2 = 202 octets. 36 letters fill the first line to 2 + 72 = 74, and a
  // 37th would end at 76.
  for (int i = 0; i < 100; ++i) cyrillic += "ж";
  const std::string folded = ics::FoldLine(cyrillic);
  std::string joined;
  std::size_t start = 0;
  // Walks the folded text from one CRLF to the next, with start just past the last one found. Text
  // after the final CRLF would not be visited, which is why start is compared with the size below.
  for (std::size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = folded.substr(start, end - start);
    EXPECT_LE(line.size(), 75u);
    // Every line but the first must begin with the folding space, which is removed before the
    // pieces are joined again.
    if (start > 0) {
      ASSERT_EQ(line.front(), ' ');
      line.erase(0, 1);
    }
    ASSERT_FALSE(line.empty());
    // In UTF-8 the second and later octets of a letter have 10 as their top two bits. The letter
    // used here is D0 B6, and B6 & C0 is 80, so a line starting with B6 would be caught.
    EXPECT_NE(static_cast<unsigned char>(line.front()) & 0xC0, 0x80) << "a line starts inside a letter";
    joined += line;
  }
  // The text ended exactly with a CRLF, so no tail was left out of joined.
  EXPECT_EQ(start, folded.size());
  EXPECT_EQ(joined, cyrillic);
  // The first line is 74 octets and not 75, for the reason given above.
  EXPECT_EQ(folded.find("\r\n"), 74u);
}

// Minutes become days, hours and minutes with the zero parts left out and the sign before the P:
// -2340 is 1440 + 900, one day and 15 hours, so -P1DT15H. Zero still needs a part to be a valid
// duration, hence PT0S.
TEST(IcsText, TriggerDurations) {
  const std::vector<std::pair<int, std::string>> cases{
      {0, "PT0S"},     {540, "PT9H"},  {-900, "-PT15H"}, {-2340, "-P1DT15H"},
      {-2880, "-P2D"}, {61, "PT1H1M"}, {-5, "-PT5M"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(ics::TriggerDuration(minutes), text) << minutes;
}

using TracksIcsTest = AppTest;

// A track whose one step carries every kind of reminder.
Json TrackWithReminders(const std::string& name, const std::string& descr) {
  // The order of the three reminders matters: the alarms expected of the export are listed in the
  // same order.
  Json reminders = Json::array();
  reminders.push_back(
      Json{{"kind", "days_before"}, {"n", 2}, {"text", "Через два дня; готовьте, пожалуйста, ответ"}});
  // This one has no text, so its alarm falls back to the summary of the event.
  reminders.push_back(Json{{"kind", "daily_until"}, {"n", 3}});
  reminders.push_back(Json{{"kind", "on_date"}, {"onDate", "2026-03-11"}, {"text", "Накануне"}});
  Json steps = Json::array();
  // Two working days from a start on Tuesday 2026-03-10 put the step on Thursday 2026-03-12, the
  // date the export must carry.
  steps.push_back(Json{{"title", "Сдать отчёт"},
                       {"descr", descr},
                       {"anchor", "start"},
                       {"offsetN", 2},
                       {"offsetUnit", "work_day"},
                       {"reminders", reminders}});
  return Json{
      {"name", name}, {"mode", "simple"}, {"notifyTime", "09:00"}, {"active", true}, {"steps", steps}};
}

// Exports two started tracks and a stopped one, checks the text directly and through the outside
// parser, then renames a track and exports again to compare the uids.
TEST_F(TracksIcsTest, ExportReadsBackWithHostileNamesAndStableUids) {
  std::string longName = "Очень длинное название срока ";
  // Long enough to be folded several times, and in two-octet letters, so the folding is also
  // tested inside a real export.
  for (int i = 0; i < 6; ++i) longName += "по проверке контрагентов и сдаче отчётности в Росфинмониторинг, ";
  longName += "ёжик";
  // The first name holds each character that needs escaping, a quote that does not, and a line
  // break. Its description uses CRLF, which is expected to read back as a plain \n.
  const std::vector<std::pair<std::string, std::string>> names{
      {"Отчёт; ПОДФТ, кв. \\1\\ \"итог\"\nвторая строка", "Описание;\r\nс запятой, и \\ косой"},
      {longName, ""},
  };
  Json expected = Json::array();
  std::vector<std::string> uids;
  for (const auto& [name, descr] : names) {
    const Json id = OkCall("SaveTrack", Json::array({TrackWithReminders(name, descr)}));
    OkCall("StartTrack", Json::array({id, "2026-03-10"}));
    const std::int64_t cycle = OpenCycle(id.get<std::int64_t>());
    // The uid is built from the track, the cycle and the index of the step, and not from the name,
    // so renaming cannot change it.
    const std::string uid = "track-" + std::to_string(id.get<std::int64_t>()) + "-cycle-" +
                            std::to_string(cycle) + "-step-0@velmora";
    uids.push_back(uid);
    const std::string summary = name + " — Сдать отчёт";
    // 09:00 two days before; daily from three days before; 09:00 on 11 March, the day before.
    expected.push_back(
        Json{{"uid", uid},
             {"date", "2026-03-12"},
             {"summary", summary},
             {"description", std::string(descr == "" ? "" : "Описание;\nс запятой, и \\ косой")},
             {"alarms", Json::array({Json{{"minutes", -2 * 1440 + 540},
                                          {"repeat", 0},
                                          {"text", "Через два дня; готовьте, пожалуйста, ответ"}},
                                     Json{{"minutes", -3 * 1440 + 540}, {"repeat", 3}, {"text", summary}},
                                     Json{{"minutes", -1440 + 540}, {"repeat", 0}, {"text", "Накануне"}}})}});
  }
  // A stopped track does not show.
  const Json stopped = OkCall("SaveTrack", Json::array({TrackWithReminders("Остановлен", "")}));
  // The track is started and then stopped, and it gets no entry in expected.
  OkCall("StartTrack", Json::array({stopped, "2026-03-10"}));
  OkCall("StopTrack", Json::array({OpenCycle(stopped.get<std::int64_t>())}));

  const Json text = OkCall("TracksIcs");
  ASSERT_TRUE(text.is_string());
  const std::string ics = text.get<std::string>();
  std::string unfolded = ics;
  // Undoes the folding by removing each CRLF and the space after it, three octets. The long
  // SUMMARY may be broken anywhere, so it is looked for in this copy, while the short DTSTART line
  // is found in the text as exported.
  for (std::size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(at, 3);
  EXPECT_TRUE(ics.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n")) << ics;
  EXPECT_NE(unfolded.find("SUMMARY:Отчёт\\; ПОДФТ\\, кв. \\\\1\\\\ \"итог\"\\nвторая строка — Сдать отчёт"),
            std::string::npos)
      << unfolded;
  EXPECT_NE(ics.find("DTSTART;VALUE=DATE:20260312\r\n"), std::string::npos);

#ifndef _WIN32  // the reading parser is the Linux machine's Python, out of reach under Wine
  WriteFile(dir.file("export.ics"), ics);
  WriteFile(dir.file("expected.json"), expected.dump());
  const std::string command = std::string("/usr/bin/python3 '") + VELMORA_CHECK_ICS + "' '" +
                              dir.file("export.ics") + "' '" + dir.file("expected.json") + "'";
  // The script gets the export and the expected events as two files and reports through its exit
  // status, where 0 means success.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif

  // A renamed track and a second export keep the uids: a calendar program updates in place.
  Json track = OkCall("GetTrack", Json::array({std::stoll(uids[1].substr(6))}));
  track["name"] = "Переименован";
  OkCall("SaveTrack", Json::array({track}));
  const std::string again = OkCall("TracksIcs").get<std::string>();
  // The CRLF in the search text makes the whole line match, not just the beginning of a longer
  // uid.
  for (const auto& uid : uids) EXPECT_NE(again.find("UID:" + uid + "\r\n"), std::string::npos) << uid;
  // This line is 58 octets long, under the folding limit, so it can be found without unfolding.
  EXPECT_NE(again.find("SUMMARY:Переименован — Сдать отчёт"), std::string::npos);
}

TEST_F(TracksIcsTest, ExportGoesThroughTheSaveDialog) {
  {
    // The lock ends with this block, so it is not held while ExportTracksIcs below uses the same
    // dialogs.
    std::lock_guard lock(fake.dialogs.mu);
    fake.dialogs.saveTarget = {dir.file("сроки.ics"), ""};
  }
  EXPECT_EQ(OkCall("ExportTracksIcs"), dir.file("сроки.ics"));
  EXPECT_TRUE(ReadFile(dir.file("сроки.ics")).starts_with("BEGIN:VCALENDAR\r\n"));
  std::lock_guard lock(fake.dialogs.mu);
  ASSERT_EQ(fake.dialogs.saves.size(), 1u);
  // The date in the suggested name is the fixture's current day, not a date of any deadline. There
  // are no tracks here, and the file is still written.
  EXPECT_EQ(fake.dialogs.saves[0].suggestedName, "сроки_2026-03-10.ics");
}

}  // namespace
}  // namespace velmora::testing
