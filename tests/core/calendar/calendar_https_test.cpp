// The online update against a real HTTPS server on the loopback address, with a certificate
// authority made for the test.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/calendar/calendar.h"
#include "tests/core/calendar/calendar_test_support.h"
#include "tests/support/https_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_tls.h"

namespace velmora {
namespace {

using testing::D;
using testing::HttpsServer;
using testing::ReadFile;
using testing::YearDocument;

// Runs the HTTPS client, mostly through NewXMLCalendarClient and FetchYear, against a server whose
// answers each test sets up first. options() points the client at that server and its authority,
// and serve() registers one year's document, so a year that was not registered gets a 404. Some
// tests go through Calendar and check the merged answers and the file on disk; others call the
// client alone to pin down its errors for status, body size, certificate and time limit. A server
// has to be listening before options() can read its port.
class CalendarHttpsTest : public testing::HttpsTest {
 protected:
  [[nodiscard]] XMLCalendarOptions options(const HttpsServer& server) const {
    XMLCalendarOptions o;
    o.Host = "127.0.0.1";
    o.Port = server.port();
    o.CABundle = caFile();
    o.Timeout = std::chrono::seconds(10);
    return o;
  }
  // Answers the year document path with `body` and `status`; counts the requests.
  void serve(HttpsServer& server, int year, std::string body, int status = 200) {
    serveJson(server, "/data/ru/" + std::to_string(year) + "/calendar.json", std::move(body), status);
  }
};

TEST_F(CalendarHttpsTest, FetchedYearIsMergedIntoTheFile) {
  HttpsServer server(serverId_);
  serve(server, 2027, YearDocument(2027, {{1, "1,2,3,4,5,6,7,8,9,10,16,17,23,24,30,31"}}));
  auto [cal, err] = Calendar::Load(dir_.file("calendar-РФ.json"), NewXMLCalendarClient(options(server)));
  ASSERT_TRUE(err) << err.error().message;

  const auto update = cal->UpdateFromXMLCalendar({2027});
  ASSERT_TRUE(update.Err) << update.Err.error().message;
  EXPECT_EQ(update.Years, std::vector<int>{2027});
  // 8 January 2027 is a Friday, so the weekend rule alone would not make it a day off. The second
  // value shows that the answer rests on loaded data; a year without data gives false there.
  EXPECT_EQ(cal->IsWorkday(D(2027, 1, 8)), (WorkdayAnswer{false, true}));
  EXPECT_NE(ReadFile(dir_.file("calendar-РФ.json")).find("\"2027\""), std::string::npos);
}

// A workstation without the network loads the service's document from a file: the year must
// come out exactly as the online update makes it, in the file and in every day's answer.
TEST_F(CalendarHttpsTest, YearFromAFileEqualsTheSameYearFetched) {
  // Mixes plain days with * and + suffixes, on weekdays and weekends, so that a difference in how
  // either route reads a suffix shows up in the comparisons below.
  const std::string document =
      YearDocument(2027, {{1, "1,2,3,4,5,6,7,8,9,10,16,17,23,24,30,31"}, {2, "6,7,13,14,20,21,22*,23,27+,28"},
                          {3, "6,7,8,13,14,20,21,27,28"}, {11, "3*,4,6,7,13,14,20,21,27,28"}});
  // Both calendars use the same file name, so each needs its own folder. In a shared one the
  // second Load would read the year the first had already merged.
  std::filesystem::create_directories(dir_.file("online"));
  std::filesystem::create_directories(dir_.file("offline"));
  HttpsServer server(serverId_);
  serve(server, 2027, document);
  auto online = Calendar::Load(dir_.file("online/calendar-РФ.json"), NewXMLCalendarClient(options(server)));
  ASSERT_TRUE(online.Err) << online.Err.error().message;
  const auto update = online.Cal->UpdateFromXMLCalendar({2027});
  ASSERT_TRUE(update.Err) << update.Err.error().message;

  testing::WriteFile(dir_.file("2027.json"), document);
  // With no client, the year can reach this calendar only through MergeYear.
  auto offline = Calendar::Load(dir_.file("offline/calendar-РФ.json"), nullptr);
  ASSERT_TRUE(offline.Err) << offline.Err.error().message;
  const auto year = ParseXMLCalendarFile(ReadFile(dir_.file("2027.json")));
  ASSERT_TRUE(year) << year.error().message;
  ASSERT_TRUE(offline.Cal->MergeYear(*year));

  // Both files start from the same seed, so the whole texts can be compared, layout and year order
  // included.
  EXPECT_EQ(ReadFile(dir_.file("offline/calendar-РФ.json")), ReadFile(dir_.file("online/calendar-РФ.json")));
  EXPECT_EQ(offline.Cal->LoadedYears(), online.Cal->LoadedYears());
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(offline.Cal->MonthMap(2027, month), online.Cal->MonthMap(2027, month)) << month;
  EXPECT_TRUE(offline.Cal->IsWorkday(D(2027, 2, 22)).Work);  // shortened, still worked
  EXPECT_FALSE(offline.Cal->IsWorkday(D(2027, 3, 8)).Work);
}

TEST_F(CalendarHttpsTest, StatusOtherThan200FailsTheYear) {
  HttpsServer server(serverId_);
  // The body is valid JSON, so the error has to come from the status.
  serve(server, 2028, "{}", 503);
  const auto client = NewXMLCalendarClient(options(server));
  auto body = client->FetchYear(2028);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message, "127.0.0.1: HTTP 503 для 2028 года");
  body = client->FetchYear(2031);  // no such document
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message, "127.0.0.1: HTTP 404 для 2031 года");
}

TEST_F(CalendarHttpsTest, BodyIsCappedAtOneMebibyte) {
  HttpsServer server(serverId_);
  std::string full = YearDocument(2029);
  full.resize(kXMLCalendarMaxBody, ' ');  // still a valid document
  serve(server, 2029, full);
  // Longer than the cap by exactly the length of the document. Cut at the cap, the body would
  // still hold the whole document, so only an explicit error reveals that the limit was passed.
  serve(server, 2030, YearDocument(2030) + std::string(kXMLCalendarMaxBody, ' '));
  const auto client = NewXMLCalendarClient(options(server));

  const auto atCap = client->FetchYear(2029);
  ASSERT_TRUE(atCap) << atCap.error().message;
  EXPECT_EQ(atCap->size(), kXMLCalendarMaxBody);
  EXPECT_TRUE(fetchXMLCalendarYear(*client, 2029));

  const auto over = client->FetchYear(2030);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "127.0.0.1: ответ для 2030 года длиннее 1048576 байт");
}

TEST_F(CalendarHttpsTest, UnparsableDayFailsTheYearAndLeavesTheFile) {
  HttpsServer server(serverId_);
  // The first three days are well formed; the bad last one must still reject the whole year, not
  // just itself.
  serve(server, 2027, YearDocument(2027, {{2, "1,7,8,1-3"}}));
  auto [cal, err] = Calendar::Load(dir_.file("calendar-РФ.json"), NewXMLCalendarClient(options(server)));
  ASSERT_TRUE(err);
  // Load seeds the missing file, so the text to compare with is read after it.
  const std::string before = ReadFile(dir_.file("calendar-РФ.json"));

  const auto update = cal->UpdateFromXMLCalendar({2027});
  EXPECT_TRUE(update.Years.empty());
  ASSERT_FALSE(update.Err);
  EXPECT_EQ(update.Err.error().message, "xmlcalendar: не разобран день \"1-3\"");
  EXPECT_EQ(ReadFile(dir_.file("calendar-РФ.json")), before);
  EXPECT_FALSE(cal->HasYear(2027));
}

TEST_F(CalendarHttpsTest, ServerCertificateFromAnotherAuthorityIsRefused) {
  const auto stranger = testing::MakeTestCA("Some other CA");
  HttpsServer server(testing::MakeTestServerCert(stranger));
  serve(server, 2027, YearDocument(2027));
  const auto body = NewXMLCalendarClient(options(server))->FetchYear(2027);
  ASSERT_FALSE(body);
  EXPECT_FALSE(body.error().message.empty());
  EXPECT_EQ(requests_.load(), 0);  // nothing was asked over the untrusted connection
}

// The limit covers the whole request: a server that accepts the connection and then never
// answers fails the year once the limit has passed.
TEST_F(CalendarHttpsTest, HangingServerFailsAfterTheTimeLimit) {
  // Declared before the server, so they are destroyed after it and outlast the handler that
  // captures them by reference.
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  HttpsServer server(serverId_);
  server.routes().Get("/data/ru/2027/calendar.json", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mu);
    // The predicate covers spurious wake-ups and a release that comes before the wait begins.
    cv.wait(lock, [&] { return released; });
    res.set_content(YearDocument(2027), "application/json");
  });
  auto opts = options(server);
  opts.Timeout = std::chrono::seconds(1);
  const auto body = NewXMLCalendarClient(opts)->FetchYear(2027);
  {
    // Release the handler before any assertion: a failed ASSERT returns at once and would leave it
    // waiting while the locals are destroyed.
    std::lock_guard lock(mu);
    released = true;
  }
  cv.notify_all();
  ASSERT_FALSE(body);
  EXPECT_NE(body.error().message.find("timed out"), std::string::npos) << body.error().message;
}

}  // namespace
}  // namespace velmora
