// The libcurl client of the online production-calendar service.

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include "core/base/https_get.h"
#include "core/calendar/xmlcalendar.h"

namespace velmora {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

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
    const std::string& host = options_.Host;
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return Fail(host + ": " + curl_url_strerror(CURLUE_OUT_OF_MEMORY));
    const std::string path = fmt::format("/data/ru/{}/calendar.json", year);
    const std::string port = std::to_string(options_.Port);
    for (auto [part, value] : {std::pair{CURLUPART_SCHEME, "https"}, std::pair{CURLUPART_HOST, host.c_str()},
                               std::pair{CURLUPART_PATH, path.c_str()}}) {
      if (const CURLUcode rc = curl_url_set(url.get(), part, value, 0); rc != CURLUE_OK)
        return Fail(host + ": " + curl_url_strerror(rc));
    }
    if (options_.Port > 0) {
      if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0); rc != CURLUE_OK)
        return Fail(host + ": " + curl_url_strerror(rc));
    }
    char* text = nullptr;
    if (const CURLUcode rc = curl_url_get(url.get(), CURLUPART_URL, &text, 0); rc != CURLUE_OK)
      return Fail(host + ": " + curl_url_strerror(rc));
    std::string out(text);
    curl_free(text);
    return out;
  }

  HttpsLibrary library_;
  XMLCalendarOptions options_;
};

}  // namespace

std::unique_ptr<XMLCalendarClient> NewXMLCalendarClient(XMLCalendarOptions options) {
  return std::make_unique<CurlXMLCalendarClient>(std::move(options));
}

}  // namespace velmora
