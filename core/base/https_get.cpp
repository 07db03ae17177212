/*
 * Performs HTTPS GETs and takes apart or builds URLs through a libcurl opened at run time. Each
 * public function first asks curl() for the shared function table and returns its error if the
 * library is unavailable. It then works on a handle of its own, owned by a unique_ptr whose
 * deleter calls back into the same table. In HttpsGet the body flows from libcurl into a BodySink
 * on the stack, and from there into the answer.
 */
#include "core/base/https_get.h"

#include <curl/curl.h>

#include <memory>

#include "core/base/loaded_library.h"

namespace velmora {

namespace {

// libcurl is opened by the first request, not linked: loading it and the libraries it pulls in
// (TLS, LDAP, SSH, RTMP) and binding their symbols added about 20 ms to every start, and most
// days the first request comes long after the panel is up. Its global state is set up with it.
struct Curl {
  // These signatures are written by hand and bound by name, so they must match libcurl's own; a
  // mismatch would not be caught when binding.
  CURLcode (*global_init)(long);
  void (*global_cleanup)();
  CURL* (*easy_init)();
  // Kept variadic like libcurl's function: the compiler converts no argument to the expected type,
  // hence the 1L and the casts to long at the calls.
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
  const char* (*url_strerror)(CURLUcode);
  void (*free)(void*);
};

class CurlLibrary {
 public:
  CurlLibrary() {
    auto& l = library_;
    bool complete = l.Bind(api_.global_init, "curl_global_init") && l.Bind(api_.global_cleanup, "curl_global_cleanup") &&
                    l.Bind(api_.easy_init, "curl_easy_init") && l.Bind(api_.easy_setopt, "curl_easy_setopt") &&
                    l.Bind(api_.easy_perform, "curl_easy_perform") && l.Bind(api_.easy_getinfo, "curl_easy_getinfo") &&
                    l.Bind(api_.easy_cleanup, "curl_easy_cleanup") && l.Bind(api_.easy_strerror, "curl_easy_strerror") &&
                    l.Bind(api_.url, "curl_url") && l.Bind(api_.url_cleanup, "curl_url_cleanup") &&
                    l.Bind(api_.url_set, "curl_url_set") && l.Bind(api_.url_get, "curl_url_get") &&
                    l.Bind(api_.url_strerror, "curl_url_strerror") && l.Bind(api_.free, "curl_free");
    // Global setup runs only when all names are bound. If it fails, the object counts as not
    // ready, so api() reports the error and the destructor skips the cleanup.
    if (complete && api_.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      l.SetError("curl_global_init");
      complete = false;
    }
    ready_ = complete;
  }
  ~CurlLibrary() {
    // Pairs with a successful global_init. This body runs before library_ is destroyed, so the
    // bound pointer can still be called.
    if (ready_) api_.global_cleanup();
  }
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // The library's functions, or why it could not be opened.
  Result<const Curl*> api() const {
    if (!ready_) return Fail("библиотека libcurl не загружена: " + library_.Error());
    return &api_;
  }

 private:
  LoadedLibrary library_{"libcurl.so.4"};
  Curl api_{};
  bool ready_ = false;
};

Result<const Curl*> curl() {
  // The first call loads the library, and simultaneous first calls wait for it. The result,
  // failure included, lasts until the program ends, so the returned pointer can be kept.
  static const CurlLibrary library;
  return library.api();
}

// Carries the table because the cleanup function is known only at run time; unique_ptr does not
// call it for a null handle.
struct UrlDeleter {
  const Curl* api;
  void operator()(CURLU* u) const { api->url_cleanup(u); }
};

struct EasyDeleter {
  const Curl* api;
  void operator()(CURL* h) const { api->easy_cleanup(h); }
};

// Collects the body up to the cap; a longer body stops the transfer.
struct BodySink {
  std::size_t cap = 0;
  std::string body;
  bool overflow = false;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    // body never exceeds cap, so the subtraction cannot wrap. With a cap of 100 and 90 bytes held,
    // a chunk of 20 is over the 10 left: it is dropped whole and body stays at 90.
    if (n > sink->cap - sink->body.size()) {
      sink->overflow = true;
      // Makes easy_perform end with CURLE_WRITE_ERROR, which HttpsGet tells apart from a real
      // failure by the overflow flag.
      return CURL_WRITEFUNC_ERROR;
    }
    sink->body.append(data, n);
    return n;
  }
};

}  // namespace

Result<HttpsAnswer> HttpsGet(const std::string& url, const HttpsGetOptions& options) {
  auto api = curl();
  if (!api) return Fail(api.error());
  const Curl& c = **api;
  std::unique_ptr<CURL, EasyDeleter> easy(c.easy_init(), EasyDeleter{&c});
  if (!easy) return Fail(c.easy_strerror(CURLE_FAILED_INIT));
  CURL* h = easy.get();
  char errorText[CURL_ERROR_SIZE] = {};
  BodySink sink{options.MaxBody, {}, false};
  const std::string userAgent = std::string("Velmora/") + VELMORA_VERSION;
  c.easy_setopt(h, CURLOPT_URL, url.c_str());
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  // Redirect targets have their own protocol list, so the restriction is set for them as well.
  c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to name the host asked for; VERIFYPEER alone checks only the chain
  // of trust.
  c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CABundle.empty()) c.easy_setopt(h, CURLOPT_CAINFO, options.CABundle.c_str());
  c.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.Timeout.count()));
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // several threads may fetch at once
  c.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  c.easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
  c.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &BodySink::write);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  const CURLcode rc = c.easy_perform(h);
  HttpsAnswer answer;
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.Status);
  // Stopping at the cap is an answer, not an error: the body so far is returned with TooLong set.
  // Other failures prefer the detailed text in errorText and fall back to the general one for the
  // code.
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.overflow))
    return Fail(errorText[0] != '\0' ? std::string(errorText) : std::string(c.easy_strerror(rc)));
  answer.Body = std::move(sink.body);
  answer.TooLong = sink.overflow;
  return answer;
}

Result<std::string> UrlScheme(const std::string& address) {
  auto api = curl();
  if (!api) return Fail(api.error());
  const Curl& c = **api;
  std::unique_ptr<CURLU, UrlDeleter> url(c.url(), UrlDeleter{&c});
  if (!url) return Fail(c.url_strerror(CURLUE_OUT_OF_MEMORY));
  // Flags of 0 leave scheme guessing off, so an address without a scheme is an error.
  if (const CURLUcode rc = c.url_set(url.get(), CURLUPART_URL, address.c_str(), 0); rc != CURLUE_OK)
    return Fail(c.url_strerror(rc));
  char* scheme = nullptr;
  if (const CURLUcode rc = c.url_get(url.get(), CURLUPART_SCHEME, &scheme, 0); rc != CURLUE_OK)
    return Fail(c.url_strerror(rc));
  std::string out(scheme);
  // libcurl allocated the string, so it goes back through libcurl's own free once copied.
  c.free(scheme);
  return out;
}

Result<std::string> HttpsUrl(const std::string& host, int port, const std::string& path) {
  auto api = curl();
  if (!api) return Fail(api.error());
  const Curl& c = **api;
  std::unique_ptr<CURLU, UrlDeleter> url(c.url(), UrlDeleter{&c});
  if (!url) return Fail(c.url_strerror(CURLUE_OUT_OF_MEMORY));
  for (auto [part, value] : {std::pair{CURLUPART_SCHEME, "https"}, std::pair{CURLUPART_HOST, host.c_str()},
                             std::pair{CURLUPART_PATH, path.c_str()}}) {
    if (const CURLUcode rc = c.url_set(url.get(), part, value, 0); rc != CURLUE_OK) return Fail(c.url_strerror(rc));
  }
  if (port > 0) {
    const std::string text = std::to_string(port);
    if (const CURLUcode rc = c.url_set(url.get(), CURLUPART_PORT, text.c_str(), 0); rc != CURLUE_OK)
      return Fail(c.url_strerror(rc));
  }
  char* text = nullptr;
  if (const CURLUcode rc = c.url_get(url.get(), CURLUPART_URL, &text, 0); rc != CURLUE_OK)
    return Fail(c.url_strerror(rc));
  std::string out(text);
  c.free(text);
  return out;
}

}  // namespace velmora
