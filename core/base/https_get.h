#pragma once
// One GET over HTTPS through libcurl, as every online service of the core is asked: https
// only (redirects included), the server's certificate and host name always verified, one time
// limit for the whole request and a cap on the body that is read.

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

// Keeps libcurl's global state up while it exists (reference-counted by libcurl). A client
// holds one for its whole life, so that requests never set the library up or take it down.
class HttpsLibrary {
 public:
  HttpsLibrary();
  ~HttpsLibrary();
  HttpsLibrary(const HttpsLibrary&) = delete;
  HttpsLibrary& operator=(const HttpsLibrary&) = delete;
};

// GETs the address (a complete https URL). The answer whatever its status; an error only for a
// transport failure, worded by libcurl. Thread contract: any thread, several at once, while an
// HttpsLibrary exists; blocks for at most the time limit.
Result<HttpsAnswer> HttpsGet(const std::string& url, const HttpsGetOptions& options);

}  // namespace velmora
