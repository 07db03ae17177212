#pragma once
// The online production-calendar service as the calendar asks it: one year's document at a
// time.

#include <string>

#include "core/base/result.h"

namespace velmora {

// Thread contract: FetchYear runs on the caller's thread (start-up refresh, bound calls),
// several at once, and blocks for at most the configured time limit.
class XMLCalendarClient {
 public:
  virtual ~XMLCalendarClient() = default;
  // The body of the year's document. Errors: a transport failure as the HTTP library words
  // it; "HOST: HTTP %d для %d года" for a status other than 200; a body over
  // kXMLCalendarMaxBody.
  virtual Result<std::string> FetchYear(int year) = 0;
};

}  // namespace velmora
