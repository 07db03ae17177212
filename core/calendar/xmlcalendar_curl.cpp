// The client of the online production-calendar service over HTTPS (HttpsGet).

#include <fmt/format.h>

#include <memory>

#include "core/base/https_get.h"
#include "core/calendar/xmlcalendar.h"

namespace velmora {

namespace {

class CurlXMLCalendarClient final : public XMLCalendarClient {
 public:
  explicit CurlXMLCalendarClient(XMLCalendarOptions options) : options_(std::move(options)) {}

  Result<std::string> FetchYear(int year) override {
    const std::string& host = options_.Host;
    auto url = yearURL(year);
    if (!url) return Fail(url.error());
    auto got = HttpsGet(*url, {options_.CABundle, options_.Timeout, kXMLCalendarMaxBody});
    if (!got) return Fail(got.error());
    HttpsAnswer& answer = *got;
    if (answer.Status != 200) return Fail(fmt::format("{}: HTTP {} для {} года", host, answer.Status, year));
    if (answer.TooLong)
      return Fail(fmt::format("{}: ответ для {} года длиннее {} байт", host, year, kXMLCalendarMaxBody));
    return std::move(answer.Body);
  }

 private:
  // The URL is put together by parts so that a host setting cannot change the path.
  Result<std::string> yearURL(int year) const {
    auto url = HttpsUrl(options_.Host, options_.Port, fmt::format("/data/ru/{}/calendar.json", year));
    if (!url) return Fail(url.error().wrap(options_.Host));
    return url;
  }

  XMLCalendarOptions options_;
};

}  // namespace

std::unique_ptr<XMLCalendarClient> NewXMLCalendarClient(XMLCalendarOptions options) {
  return std::make_unique<CurlXMLCalendarClient>(std::move(options));
}

}  // namespace velmora
