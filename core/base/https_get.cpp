#include "core/base/https_get.h"

#include <curl/curl.h>

#include <memory>

namespace velmora {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// Collects the body up to the cap; a longer body stops the transfer.
struct BodySink {
  std::size_t cap = 0;
  std::string body;
  bool overflow = false;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (n > sink->cap - sink->body.size()) {
      sink->overflow = true;
      return CURL_WRITEFUNC_ERROR;
    }
    sink->body.append(data, n);
    return n;
  }
};

// libcurl's global state, set up once and taken down at exit.
struct LibraryState {
  LibraryState() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~LibraryState() { curl_global_cleanup(); }
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;
};

}  // namespace

Result<HttpsAnswer> HttpsGet(const std::string& url, const HttpsGetOptions& options) {
  // The TLS library's set-up costs the start a millisecond and half a megabyte, and most
  // days the first request comes long after it.
  static const LibraryState library;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return Fail(curl_easy_strerror(CURLE_FAILED_INIT));
  CURL* h = easy.get();
  char errorText[CURL_ERROR_SIZE] = {};
  BodySink sink{options.MaxBody, {}, false};
  const std::string userAgent = std::string("Velmora/") + VELMORA_VERSION;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CABundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.CABundle.c_str());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.Timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // several threads may fetch at once
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &BodySink::write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  const CURLcode rc = curl_easy_perform(h);
  HttpsAnswer answer;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.Status);
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.overflow))
    return Fail(errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(rc)));
  answer.Body = std::move(sink.body);
  answer.TooLong = sink.overflow;
  return answer;
}

Result<std::string> UrlScheme(const std::string& address) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return Fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0); rc != CURLUE_OK)
    return Fail(curl_url_strerror(rc));
  char* scheme = nullptr;
  if (const CURLUcode rc = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0); rc != CURLUE_OK)
    return Fail(curl_url_strerror(rc));
  std::string out(scheme);
  curl_free(scheme);
  return out;
}

Result<std::string> HttpsUrl(const std::string& host, int port, const std::string& path) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return Fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  for (auto [part, value] : {std::pair{CURLUPART_SCHEME, "https"}, std::pair{CURLUPART_HOST, host.c_str()},
                             std::pair{CURLUPART_PATH, path.c_str()}}) {
    if (const CURLUcode rc = curl_url_set(url.get(), part, value, 0); rc != CURLUE_OK) return Fail(curl_url_strerror(rc));
  }
  if (port > 0) {
    const std::string text = std::to_string(port);
    if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_PORT, text.c_str(), 0); rc != CURLUE_OK)
      return Fail(curl_url_strerror(rc));
  }
  char* text = nullptr;
  if (const CURLUcode rc = curl_url_get(url.get(), CURLUPART_URL, &text, 0); rc != CURLUE_OK)
    return Fail(curl_url_strerror(rc));
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace velmora
