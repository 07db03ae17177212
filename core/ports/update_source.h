#pragma once
// Where the update check reads the maker's update document.

#include <string>

#include "core/base/result.h"

namespace velmora {

// Thread contract: FetchLatest runs on the caller's thread (bound calls), several at once,
// and blocks for at most the time limit.
class UpdateSource {
 public:
  virtual ~UpdateSource() = default;
  // The body of the service's document. Errors: kNoUpdateService when no address is set;
  // "адрес службы обновлений должен начинаться с https://"; "неверный адрес службы обновлений: …";
  // "служба обновлений: " followed by a transport failure, "HTTP %d" for a status other than
  // 200, or "ответ длиннее %d байт".
  virtual Result<std::string> FetchLatest() = 0;
};

}  // namespace velmora
