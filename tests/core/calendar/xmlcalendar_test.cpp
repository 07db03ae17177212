/*
 * Checks how a year of the production calendar gets from the service's text into two lists of
 * MM.DD keys: Monday-to-Friday days off, and Saturdays or Sundays that are worked. Conversion
 * starts from YearDocument text decoded by document(), or from a record built by hand; the fetch
 * test runs the same path behind a fake client. The last tests give ParseXMLCalendarFile a year as
 * XML and as JSON and require equal results from both. Errors are compared by their wording, so a
 * changed message has to be changed here too.
 */
#include "core/calendar/xmlcalendar.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/core/calendar/calendar_test_support.h"

namespace velmora {
namespace {

using testing::FakeXMLCalendarClient;
using testing::YearDocument;

// Goes through JSON text and Decode instead of filling the record by hand, so the decoding is
// exercised as well. A month left out of the map lists exactly its weekends and therefore adds
// nothing to Holidays or Workdays.
xmlCalJSON document(int year, const std::map<int, std::string>& months = {}) {
  auto json = ParseJson(YearDocument(year, months));
  EXPECT_TRUE(json);
  auto doc = Decode<xmlCalJSON>(*json);
  EXPECT_TRUE(doc) << doc.error().message;
  return *doc;
}

using Keys = std::vector<std::string>;

// 1, 2 January 2026 are Thursday and Friday, 3 and 4 a Saturday and a Sunday: "*" makes the
// 3rd a (shortened) working day, "+" keeps the 4th off, so only the 3rd becomes a workday.
TEST(ConvertXMLCalendarTest, MarksBecomeHolidaysAndWorkdaysByWeekday) {
  // January's other weekend days are listed too, because a weekend day missing from the list
  // counts as worked and would stand in Workdays beside the 3rd.
  const auto data = ConvertXMLCalendar(document(2026, {{1, "1,2,3*,4+,10,11,17,18,24,25,31"}}), 2026);
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(data->Holidays, (Keys{"01.01", "01.02"}));
  EXPECT_EQ(data->Workdays, (Keys{"01.03"}));
}

// Blanks around an item, a tab included, are dropped, and empty items, between two commas or after
// the last one, are skipped without failing the year.
TEST(ConvertXMLCalendarTest, ItemsAreTrimmedAndTheLastMarkCounts) {
  // 30 April 2026 is a Thursday: a shortened day is still worked. "1*+" ends in "+": off.
  const auto data = ConvertXMLCalendar(
      document(2026, {{4, " 4 , 5,,11,12 ,\t18,19,25,26,30*"}, {5, "1*+, 2,3,9,10,16,17,23,24,30,31, "}}),
      2026);
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(data->Holidays, (Keys{"05.01"}));
  EXPECT_TRUE(data->Workdays.empty());
}

// The record carries no year, so the weekdays come from the argument 2026. December stands before
// January and ten months are absent, yet every unlisted weekend must appear, in date order. 13
// January is a Tuesday, and "13*" leaves it an ordinary worked weekday, in neither list.
TEST(ConvertXMLCalendarTest, UnlistedWeekendsAreWorkdaysInDateOrder) {
  xmlCalJSON doc;
  doc.Months.push_back({12, ""});
  doc.Months.push_back({1, "1,2,5,13*"});
  const auto data = ConvertXMLCalendar(doc, 2026);
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(data->Holidays, (Keys{"01.01", "01.02", "01.05"}));
  ASSERT_EQ(data->Workdays.size(), 104u);  // every Saturday and Sunday of 2026
  EXPECT_EQ(data->Workdays.front(), "01.03");
  EXPECT_EQ(data->Workdays.back(), "12.27");
  // The keys are zero-padded with the month first, so sorting them as text is the same as sorting
  // by date.
  EXPECT_TRUE(std::is_sorted(data->Workdays.begin(), data->Workdays.end()));
}

// One bad item rejects the whole year, even between good ones, and the message quotes it. "1 2"
// shows that only outer blanks are trimmed, "*" and "+*" that marks need a number, and the last
// item that a number too large for 64 bits is an error and does not wrap.
TEST(ConvertXMLCalendarTest, AnItemThatIsNotADayFailsTheYear) {
  for (const std::string item : {"a", "1-3", "*", "5a", "+*", "1 2", "99999999999999999999"}) {
    SCOPED_TRACE(item);
    const auto data = ConvertXMLCalendar(document(2026, {{3, "1,7," + item + ",8"}}), 2026);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().message, "xmlcalendar: не разобран день \"" + item + "\"");
  }
}

// The 2026 answer claims to be for 2025, and the year asked for must win: by 2026 the 3rd and 4th
// are the weekend, while by 2025 the 3rd would be a Friday and land in Holidays. Keys the
// conversion has no use for, such as "transitions", do no harm.
TEST(FetchXMLCalendarYearTest, DecodesTheServiceDocument) {
  FakeXMLCalendarClient client([](int year) -> Result<std::string> {
    switch (year) {
      case 2026:
        return std::string(R"({"year": 2025, "months": [{"month": 1, "days": "1,2,3,4,5,6,7,8,10,11"}],
            "transitions": [{"from": "01.03", "to": "01.09"}], "statistic": {"workdays": 247}})");
      case 2027:
        return std::string(R"({"year": 2027, "months": {"month": 1}})");
      case 2028:
        return std::string("{\"year\": 20");
      default:
        return Fail("нет связи");
    }
  });
  const auto data = fetchXMLCalendarYear(client, 2026);
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(data->Holidays, (Keys{"01.01", "01.02", "01.05", "01.06", "01.07", "01.08"}));
  EXPECT_EQ(data->Workdays.size(), 104u - 4u);  // January's four listed weekend days are off

  // 2027 is valid JSON with an object where the list of months belongs; 2028 is cut off in the
  // middle.
  EXPECT_FALSE(fetchXMLCalendarYear(client, 2027));
  EXPECT_FALSE(fetchXMLCalendarYear(client, 2028));
  // An error of the client itself reaches the caller with its text unchanged.
  const auto offline = fetchXMLCalendarYear(client, 2029);
  ASSERT_FALSE(offline);
  EXPECT_EQ(offline.error().message, "нет связи");
}

TEST(XMLCalendarOptionsTest, FromEnvironment) {
  struct Case {
    const char* host;
    const char* ca;
    std::string wantHost;
    int wantPort;
    std::string wantCA;
  };
  // An empty setting counts as unset, and port 0 means that none was given. A port is split off
  // after a plain name or a bracketed IPv6 address; a bare "::1" has several colons and stays
  // whole, as does "host:99999", whose number is above 65535.
  const Case cases[] = {
      {nullptr, nullptr, "xmlcalendar.ru", 0, ""},
      {"", "", "xmlcalendar.ru", 0, ""},
      {"calendar.example", "/etc/ca.pem", "calendar.example", 0, "/etc/ca.pem"},
      {"localhost:8443", nullptr, "localhost", 8443, ""},
      {"[::1]:8443", nullptr, "[::1]", 8443, ""},
      {"::1", nullptr, "::1", 0, ""},
      {"host:99999", nullptr, "host:99999", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host ? c.host : "(unset)");
    paths::Environment env;
    env.xmlCalendarHost = c.host ? c.host : "";
    env.xmlCalendarCA = c.ca ? c.ca : "";
    const auto options = XMLCalendarOptionsFromEnv(env);
    EXPECT_EQ(options.Host, c.wantHost);
    EXPECT_EQ(options.Port, c.wantPort);
    EXPECT_EQ(options.CABundle, c.wantCA);
    EXPECT_EQ(options.Timeout, std::chrono::seconds(15));
  }
}

// The host setting names a host and nothing else: it cannot add a path or a user to the URL.
TEST(XMLCalendarClientTest, HostThatIsNotAHostNameIsRefused) {
  for (const std::string host : {"evil.example/steal?x=", "user@evil.example", "a b"}) {
    SCOPED_TRACE(host);
    XMLCalendarOptions options;
    options.Host = host;
    // Keeps the test short should a request be attempted after all.
    options.Timeout = std::chrono::milliseconds(200);
    const auto body = NewXMLCalendarClient(options)->FetchYear(2026);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message.rfind(host + ": ", 0), 0u) << body.error().message;
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// One year in the service's two forms. The decree here: the New Year holidays, 23 February,
// 8 March, 1, 3, 10 May, 14 June, 4 November and 31 December off; 5 March and 30 April
// shortened; Saturday 6 November worked.
struct TwoForms {
  std::string xml, json;
};

// Type 1 is a day off, 2 a shortened day and 3 a worked one. The XML lists only these special
// days, while the JSON has to list every day off, plain weekends included, so the second form is
// computed from the first table and the two cannot drift apart.
TwoForms decree2027() {
  const std::map<std::string, int> said{
      {"01.01", 1}, {"01.02", 1}, {"01.03", 1}, {"01.04", 1}, {"01.05", 1}, {"01.06", 1}, {"01.07", 1},
      {"01.08", 1}, {"02.23", 1}, {"03.05", 2}, {"03.08", 1}, {"04.30", 2}, {"05.01", 1}, {"05.03", 1},
      {"05.10", 1}, {"06.14", 1}, {"11.04", 1}, {"11.06", 3}, {"12.31", 1}};
  TwoForms out;
  out.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<calendar year=\"2027\" lang=\"ru\" country=\"ru\">\n"
            "  <holidays>\n    <holiday id=\"1\" title=\"Новогодние каникулы\"/>\n  </holidays>\n  <days>\n";
  for (const auto& [key, type] : said) out.xml += fmt::format("    <day d=\"{}\" t=\"{}\" h=\"1\"/>\n", key, type);
  out.xml += "  </days>\n</calendar>\n";
  std::map<int, std::string> months;
  for (unsigned m = 1; m <= 12; ++m)
    for (unsigned d = 1; d <= DaysInMonth(2027, m); ++d) {
      // A day the table does not mention gets type 0 and follows its weekday.
      const auto it = said.find(fmt::format("{:02}.{:02}", m, d));
      const int type = it == said.end() ? 0 : it->second;
      const bool off = type == 1 || (type == 0 && IsWeekend(testing::D(2027, m, d)));
      // Saturday 6 November has type 3, so it is neither off nor shortened and is left out; its
      // absence is how the JSON form says that a weekend day is worked.
      if (!off && type != 2) continue;
      auto& days = months[static_cast<int>(m)];
      // April, for example, becomes "3,4,10,11,17,18,24,25,30*".
      days += (days.empty() ? "" : ",") + std::to_string(d) + (type == 2 ? "*" : "");
    }
  out.json = YearDocument(2027, months);
  return out;
}

TEST(ParseXMLCalendarFileTest, TheXmlAndJsonFormsOfAYearReadAlike) {
  const TwoForms forms = decree2027();
  const auto fromXml = ParseXMLCalendarFile(forms.xml);
  ASSERT_TRUE(fromXml) << fromXml.error().message;
  const auto fromJson = ParseXMLCalendarFile(forms.json);
  ASSERT_TRUE(fromJson) << fromJson.error().message;
  EXPECT_EQ(fromXml->Year, 2027);
  EXPECT_EQ(fromXml->Data, fromJson->Data);
  EXPECT_EQ(fromXml->Shortened, fromJson->Shortened);
  EXPECT_EQ(fromXml->Named, fromJson->Named);
  // 2 and 3 January and 1 May are off by the decree but fall on a weekend, so they are missing
  // here: the list holds only days that would otherwise be worked.
  EXPECT_EQ(fromXml->Data.Holidays,
            (Keys{"01.01", "01.04", "01.05", "01.06", "01.07", "01.08", "02.23", "03.08", "05.03", "05.10", "06.14",
                  "11.04", "12.31"}));
  EXPECT_EQ(fromXml->Data.Workdays, Keys{"11.06"});
  // Shortened days are still worked weekdays, so they are kept apart and appear in neither list
  // above.
  EXPECT_EQ(fromXml->Shortened, (Keys{"03.05", "04.30"}));
  // A byte-order mark is fine before either form, and blanks before JSON.
  EXPECT_TRUE(ParseXMLCalendarFile("\xEF\xBB\xBF" + forms.xml));
  EXPECT_TRUE(ParseXMLCalendarFile("\xEF\xBB\xBF\n\t" + forms.json));
}

// The first fault ends the parse, and its line number counts from 1. 29 February is refused
// because 2027 is not a leap year, so a day is checked against the file's own year.
TEST(ParseXMLCalendarFileTest, MalformedXmlNamesTheLineAndWhatIsWrong) {
  const std::string head = "<calendar year=\"2027\">\n<days>\n";
  const std::map<std::string, std::string> cases{
      {head + "<day d=\"13.01\" t=\"1\"/></days></calendar>", "строка 3: день \"13.01\" не разобран, ожидается ММ.ДД"},
      {head + "<day d=\"02.29\" t=\"1\"/></days></calendar>", "строка 3: день \"02.29\" не разобран, ожидается ММ.ДД"},
      {head + "<day d=\"01.01\" t=\"5\"/></days></calendar>",
       "строка 3: у дня 01.01 неизвестный тип t=\"5\", ожидается 1, 2 или 3"},
      {head + "<day t=\"1\"/></days></calendar>", "строка 3: у <day> нет атрибута d"},
      {head + "<day d=\"01.01\"/></days></calendar>", "строка 3: у <day d=\"01.01\"> нет атрибута t"},
      {head + "<day d=\"01.01\" t=\"1\"></days></calendar>", "строка 3: XML не разобран: mismatched tag"},
      {"<calendar><days/></calendar>", "строка 1: у <calendar> нет атрибута year"},
      {"<calendar year=\"двадцать\"/>", "строка 1: год \"двадцать\" не разобран"},
      {"<calendar year=\"1812\"/>", "строка 1: в файле указан год 1812 вне 1900-2999"},
      {"<year>2027</year>", "строка 1: корневой элемент <year>, ожидается <calendar>"},
      {"<?xml version=\"1.0\"?>\n", "строка 2: XML не разобран: no element found"},
      {"календарь", "это не год производственного календаря: ожидается JSON или XML"},
  };
  for (const auto& [text, error] : cases) {
    const auto parsed = ParseXMLCalendarFile(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, error) << text;
  }
}

}  // namespace
}  // namespace velmora
