#pragma once
// One GET over HTTPS, as every online service of the core is asked: https only (redirects
// included), the server's certificate and host name always verified, one time limit for the
// whole request and a cap on the body that is read. Through libcurl on Linux
// (https_get.cpp), through WinHTTP on Windows (https_get_winhttp.cpp).

#include <chrono>
#include <cstddef>
#include <string>

#include "core/base/result.h"

namespace velmora {

struct HttpsGetOptions {
  std::string CABundle;                      // a PEM file of trusted authorities; empty: the system's store
  std::chrono::milliseconds Timeout{15000};  // for the whole request, redirects included
  std::size_t MaxBody = 1 << 20;             // bytes of body read at most
};

struct HttpsAnswer {
  long Status = 0;       // the HTTP status of the last response
  std::string Body;      // the body; incomplete when TooLong
  bool TooLong = false;  // the body was longer than MaxBody; the transfer was stopped there
};

// GETs the address (a complete https URL). The answer whatever its status; an error only for a
// transport failure, worded by the library. The library's global state is set up by the first
// request, not at start. Thread contract: any thread, several at once; blocks for at most the
// time limit.
Result<HttpsAnswer> HttpsGet(const std::string& url, const HttpsGetOptions& options);

// The scheme of a well-formed absolute URL, in lower case; the library's text when the URL
// cannot be parsed.
Result<std::string> UrlScheme(const std::string& url);

// "https://host[:port]path" put together by parts, so that no part can change another (a host
// setting cannot change the path); no port when port is 0. The library's text on a part it
// refuses.
Result<std::string> HttpsUrl(const std::string& host, int port, const std::string& path);

}  // namespace velmora
