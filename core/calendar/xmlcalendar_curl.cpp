// The libcurl client of the online production-calendar service.

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include "core/calendar/xmlcalendar.h"

namespace velmora {

namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Collects the body up to the cap; a longer body stops the transfer.
struct BodySink {
  std::string body;
  bool overflow = false;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (n > kXMLCalendarMaxBody - sink->body.size()) {
      sink->overflow = true;
      return CURL_WRITEFUNC_ERROR;
    }
    sink->body.append(data, n);
    return n;
  }
};

class CurlXMLCalendarClient final : public XMLCalendarClient {
 public:
  explicit CurlXMLCalendarClient(XMLCalendarOptions options) : options_(std::move(options)) {
    // Reference-counted by libcurl; balanced in the destructor.
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  ~CurlXMLCalendarClient() override { curl_global_cleanup(); }
  CurlXMLCalendarClient(const CurlXMLCalendarClient&) = delete;
  CurlXMLCalendarClient& operator=(const CurlXMLCalendarClient&) = delete;

  Result<std::string> FetchYear(int year) override {
    const std::string& host = options_.Host;
    // The URL is put together by parts so that a host setting cannot change the path.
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

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return Fail(host + ": " + curl_easy_strerror(CURLE_FAILED_INIT));
    CURL* h = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    BodySink sink;
    const std::string userAgent = std::string("Velmora/") + VELMORA_VERSION;
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.CABundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options_.CABundle.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.Timeout.count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // several threads may fetch at once
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &BodySink::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.overflow))
      return Fail(errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(rc)));
    if (status != 200) return Fail(fmt::format("{}: HTTP {} для {} года", host, status, year));
    if (sink.overflow)
      return Fail(fmt::format("{}: ответ для {} года длиннее {} байт", host, year, kXMLCalendarMaxBody));
    return std::move(sink.body);
  }

 private:
  XMLCalendarOptions options_;
};

}  // namespace

std::unique_ptr<XMLCalendarClient> NewXMLCalendarClient(XMLCalendarOptions options) {
  return std::make_unique<CurlXMLCalendarClient>(std::move(options));
}

}  // namespace velmora
