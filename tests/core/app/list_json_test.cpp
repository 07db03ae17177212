// The JSON text of the page's two largest lists (every track with its state, the requisites
// book) is written directly (JsonWriter); it must be exactly the text nlohmann-json writes for
// the same values, hostile text included, both as the browser receives it and in the
// ASCII-only form the window's bridge puts into a script.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/app/views.h"
#include "core/base/json.h"
#include "core/base/json_writer.h"
#include "core/deadlines/tracker.h"
#include "tests/core/app/app_fixture.h"

namespace velmora {
namespace {

// Quotes, backslashes, every kind of control character, DEL, Cyrillic, an emoji, the line
// separator, markup, and text that is not UTF-8 (a stray byte, an encoded surrogate, an
// overlong form, a cut sequence).
const std::vector<std::string> kHostile = {
    "",
    "Срок \"сдачи\" \\ отчёта",
    std::string("\x01\x08\t\n\x0b\x0c\r\x1b\x1f\x7f", 10),
    std::string("нуль\0внутри", 14),  // a NUL, and a sequence cut by the end of the text
    "😀 эмодзи и U+2028:\u2028",
    "</script><b>&amp;</b>",
    "bad\xff\xfe end",
    "\xed\xa0\x80 surrogate",
    "\xc0\xaf overlong",
    "cut \xe2\x82",
};

const std::string& hostile(std::size_t i) { return kHostile[i % kHostile.size()]; }

Track hostileTrack() {
  Track t;
  t.ID = 9007199254740993;  // past what a double holds exactly
  t.ProfileID = 1;
  t.Name = hostile(1);
  t.Descr = hostile(2);
  t.Mode = "advanced";
  t.StartDate = "";
  t.RepeatOn = true;
  t.RepeatN = -1;
  t.RepeatUnit = hostile(3);
  t.RepeatAnchor = "plan";
  t.NotifyTime = "09:00";
  t.Active = true;
  t.SortOrder = -7;
  for (int s = 0; s < 2; ++s) {
    Step step;
    step.Ord = s;
    step.Title = hostile(4 + s);
    step.Descr = hostile(6 + s);
    step.DateMode = "computed";
    step.FixedDate = hostile(8 + s);
    step.Anchor = "prev_plan";
    step.OffsetN = 2;
    step.OffsetUnit = "work_day";
    step.MoveOffHoliday = s == 1;
    if (s == 0) {
      step.Reminders = {{3, "days_before", 2, "", true, hostile(5)}, {4, "on_date", 0, "2026-03-10", false, ""}};
      step.Outcomes = {{hostile(4), 1}, {"конец", -1}};
    }
    t.Steps.push_back(std::move(step));
  }
  return t;
}

std::vector<TrackState> hostileStates() {
  TrackState running;
  running.Track = hostileTrack();
  running.Running = true;
  running.CycleID = 42;
  running.CurOrd = 1;
  running.StepTitle = hostile(6);
  running.PlanDate = "2026-03-12";
  running.DaysLeft = -3;
  running.Outcomes = std::vector<Outcome>{{hostile(1), 0}, {hostile(7), -1}};
  TrackState idle;
  idle.Track.ID = 2;
  idle.Track.Name = hostile(4);
  TrackState noOutcomes = running;
  noOutcomes.Outcomes = std::vector<Outcome>{};
  return {running, idle, noOutcomes};
}

// What nlohmann-json wrote for hostileStates() through the Json values
// built field by field, in the window bridge's ASCII-only form (HtmlSafeJson with asciiOnly):
// every byte of it is printable, and the compact form is this value dumped again.
constexpr std::string_view kStatesBefore = R"json([{"track":{"id":9007199254740993,"profileId":1,"name":"\u0421\u0440\u043e\u043a \"\u0441\u0434\u0430\u0447\u0438\" \\ \u043e\u0442\u0447\u0451\u0442\u0430","descr":"\u0001\b\t\n\u000b\f\r\u001b\u001f\u007f","mode":"advanced","startDate":"","repeatOn":true,"repeatN":-1,"repeatUnit":"\u043d\u0443\u043b\u044c\u0000\u0432\u043d\ufffd","repeatAnchor":"plan","notifyTime":"09:00","active":true,"sortOrder":-7,"steps":[{"ord":0,"title":"\ud83d\ude00 \u044d\u043c\u043e\u0434\u0437\u0438 \u0438 U+2028:\u2028","descr":"bad\ufffd\ufffd end","dateMode":"computed","fixedDate":"\ufffd\ufffd overlong","anchor":"prev_plan","offsetN":2,"offsetUnit":"work_day","moveOffHoliday":false,"reminders":[{"id":3,"kind":"days_before","n":2,"onDate":"","useWorkdays":true,"text":"\u003c/script\u003e\u003cb\u003e\u0026amp;\u003c/b\u003e"},{"id":4,"kind":"on_date","n":0,"onDate":"2026-03-10","useWorkdays":false,"text":""}],"outcomes":[{"label":"\ud83d\ude00 \u044d\u043c\u043e\u0434\u0437\u0438 \u0438 U+2028:\u2028","nextOrd":1},{"label":"\u043a\u043e\u043d\u0435\u0446","nextOrd":-1}]},{"ord":1,"title":"\u003c/script\u003e\u003cb\u003e\u0026amp;\u003c/b\u003e","descr":"\ufffd\ufffd\ufffd surrogate","dateMode":"computed","fixedDate":"cut \ufffd","anchor":"prev_plan","offsetN":2,"offsetUnit":"work_day","moveOffHoliday":true,"reminders":[],"outcomes":[]}]},"running":true,"cycleId":42,"curOrd":1,"stepTitle":"bad\ufffd\ufffd end","planDate":"2026-03-12","daysLeft":-3,"outcomes":[{"label":"\u0421\u0440\u043e\u043a \"\u0441\u0434\u0430\u0447\u0438\" \\ \u043e\u0442\u0447\u0451\u0442\u0430","nextOrd":0},{"label":"\ufffd\ufffd\ufffd surrogate","nextOrd":-1}],"provisional":false},{"track":{"id":2,"profileId":0,"name":"\ud83d\ude00 \u044d\u043c\u043e\u0434\u0437\u0438 \u0438 U+2028:\u2028","descr":"","mode":"","startDate":"","repeatOn":false,"repeatN":0,"repeatUnit":"","repeatAnchor":"","notifyTime":"","active":false,"sortOrder":0,"steps":[]},"running":false,"cycleId":0,"curOrd":0,"stepTitle":"","planDate":"","daysLeft":0,"outcomes":null,"provisional":false},{"track":{"id":9007199254740993,"profileId":1,"name":"\u0421\u0440\u043e\u043a \"\u0441\u0434\u0430\u0447\u0438\" \\ \u043e\u0442\u0447\u0451\u0442\u0430","descr":"\u0001\b\t\n\u000b\f\r\u001b\u001f\u007f","mode":"advanced","startDate":"","repeatOn":true,"repeatN":-1,"repeatUnit":"\u043d\u0443\u043b\u044c\u0000\u0432\u043d\ufffd","repeatAnchor":"plan","notifyTime":"09:00","active":true,"sortOrder":-7,"steps":[{"ord":0,"title":"\ud83d\ude00 \u044d\u043c\u043e\u0434\u0437\u0438 \u0438 U+2028:\u2028","descr":"bad\ufffd\ufffd end","dateMode":"computed","fixedDate":"\ufffd\ufffd overlong","anchor":"prev_plan","offsetN":2,"offsetUnit":"work_day","moveOffHoliday":false,"reminders":[{"id":3,"kind":"days_before","n":2,"onDate":"","useWorkdays":true,"text":"\u003c/script\u003e\u003cb\u003e\u0026amp;\u003c/b\u003e"},{"id":4,"kind":"on_date","n":0,"onDate":"2026-03-10","useWorkdays":false,"text":""}],"outcomes":[{"label":"\ud83d\ude00 \u044d\u043c\u043e\u0434\u0437\u0438 \u0438 U+2028:\u2028","nextOrd":1},{"label":"\u043a\u043e\u043d\u0435\u0446","nextOrd":-1}]},{"ord":1,"title":"\u003c/script\u003e\u003cb\u003e\u0026amp;\u003c/b\u003e","descr":"\ufffd\ufffd\ufffd surrogate","dateMode":"computed","fixedDate":"cut \ufffd","anchor":"prev_plan","offsetN":2,"offsetUnit":"work_day","moveOffHoliday":true,"reminders":[],"outcomes":[]}]},"running":true,"cycleId":42,"curOrd":1,"stepTitle":"bad\ufffd\ufffd end","planDate":"2026-03-12","daysLeft":-3,"outcomes":[],"provisional":false}])json";

// The compact text as the browser receives it, from the expected value above.
std::string compactOf(std::string_view ascii) { return CompactJson(Json::parse(ascii)); }

TEST(ListJsonTest, TrackStatesAreWrittenAsBefore) {
  const std::string text = WriteJsonText(hostileStates());
  EXPECT_EQ(text, compactOf(kStatesBefore));
  EXPECT_EQ(HtmlSafeJsonText(text, /*asciiOnly=*/true), kStatesBefore);
  // The Json form (events, the tests' view of a call) comes from the same writer.
  EXPECT_EQ(CompactJson(Json(hostileStates())), text);
}

// The book is written while it is read from the store: its text must be what nlohmann-json
// writes for the same values built member by member, with hostile text in every field, a
// company without lines, two lines at one position and another profile's company left out.
class BookJsonTest : public testing::AppTest {};

TEST_F(BookJsonTest, RequisitesBookIsWrittenAsNlohmannWritesIt) {
  const auto add = [&](std::int64_t profile, const std::string& name) { return store->AddCompany(profile, name).value(); };
  const std::int64_t full = add(1, "Полная");
  const std::int64_t empty = add(1, "Пустая");
  add(2, "Чужая");
  ASSERT_TRUE(store->requisites().With([&](Conn& c) -> Status {
    VELMORA_TRY(c.Run("UPDATE companies SET name = ? WHERE id = ?", hostile(1), full));
    VELMORA_TRY(c.Run("UPDATE companies SET name = ?, sort_order = 0 WHERE id = ?", hostile(8), empty));
    VELMORA_TRY(c.Run("DELETE FROM requisites WHERE company_id = ?", empty));
    return c.Run("UPDATE requisites SET sort_order = 2 WHERE company_id = ? AND sort_order = 3", full);
  }));
  const auto seed = store->ListRequisites(full).value();
  for (std::size_t i = 0; i < seed.size(); ++i) {
    Requisite line = seed[i];
    line.NameRu = hostile(i);
    line.NameEn = hostile(i + 1);
    line.ValueRu = hostile(i + 2);
    line.ValueEn = hostile(i + 3);
    ASSERT_TRUE(store->UpdateRequisite(line));
  }

  Json expected = Json::array();
  const auto companies = store->ListCompanies(1).value();
  for (const Company& company : companies) {
    Json requisites = Json::array();
    const auto lines = store->ListRequisites(company.ID).value();
    for (const Requisite& r : lines)
      requisites.push_back(Json{{"id", r.ID},           {"companyId", r.CompanyID}, {"nameRu", r.NameRu},
                                {"nameEn", r.NameEn},   {"valueRu", r.ValueRu},     {"valueEn", r.ValueEn},
                                {"sortOrder", r.SortOrder}, {"isSection", r.IsSection}});
    expected.push_back(Json{{"id", company.ID},
                            {"profileId", company.ProfileID},
                            {"name", company.Name},
                            {"sortOrder", company.SortOrder},
                            {"requisites", requisites}});
  }
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected[0]["id"], empty);
  EXPECT_EQ(expected[1]["requisites"].size(), 33u);

  auto text = app->Call("ListCompanies", Json::array());
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, CompactJson(expected));
  EXPECT_EQ(HtmlSafeJsonText(*text, /*asciiOnly=*/true), HtmlSafeJson(expected, /*indent=*/-1, /*asciiOnly=*/true));
  // A second call, written into room reserved after the first, is the same.
  EXPECT_EQ(app->Call("ListCompanies", Json::array()).value(), *text);
}

// Text of every shape the store can hold: each of the 256 bytes alone, every pair of bytes,
// and random runs of bytes weighted towards UTF-8's lead and continuation bytes.
std::vector<std::string> byteStrings() {
  std::vector<std::string> out;
  for (int a = 0; a < 256; ++a) {
    out.emplace_back(1, static_cast<char>(a));
    for (int b = 0; b < 256; ++b) out.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  std::mt19937 random(20260310);
  const unsigned char interesting[] = {'a', '"', '\\', 0x00, 0x1f, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                       0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    for (std::size_t len = random() % 7; len > 0; --len)
      s += static_cast<char>(interesting[random() % sizeof interesting]);
    out.push_back(std::move(s));
  }
  return out;
}

// The writer's escaping against nlohmann-json's own, and the ASCII form against its
// ensure_ascii output with "<", ">" and "&" escaped.
TEST(ListJsonTest, TextIsEscapedAsNlohmannEscapesIt) {
  for (const std::string& s : byteStrings()) {
    const Json value(s);
    const std::string expected = CompactJson(value);
    JsonWriter w;
    w.String(s);
    const std::string written = w.Take();
    ASSERT_EQ(written, expected) << ::testing::PrintToString(s);
    std::string ascii;
    for (const char c : value.dump(-1, ' ', true, Json::error_handler_t::replace)) {
      if (c == '<') ascii += "\\u003c";
      else if (c == '>') ascii += "\\u003e";
      else if (c == '&') ascii += "\\u0026";
      else ascii += c;
    }
    ASSERT_EQ(HtmlSafeJsonText(written, /*asciiOnly=*/true), ascii) << ::testing::PrintToString(s);
  }
}

// Members and list items get their commas, nested or not, and numbers their full range.
TEST(ListJsonTest, WriterPlacesSeparatorsAndNumbers) {
  JsonWriter w;
  w.BeginArray();
  w.BeginObject();
  w.EndObject();
  w.BeginObject();
  w.Field("a", std::vector<std::int64_t>{INT64_MIN, -1, 0, INT64_MAX});
  w.Field("b", std::vector<std::vector<int>>{{}, {1}, {2, 3}});
  w.Field("c", std::optional<std::string>{});
  w.Field("d", Json{{"x", nullptr}});
  w.EndObject();
  w.Null();
  w.Bool(false);
  w.EndArray();
  EXPECT_EQ(w.Take(), R"([{},{"a":[-9223372036854775808,-1,0,9223372036854775807],"b":[[],[1],[2,3]],)"
                      R"("c":null,"d":{"x":null}},null,false])");
}

}  // namespace
}  // namespace velmora
