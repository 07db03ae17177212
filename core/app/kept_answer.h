#pragma once
// The last answer of a large list, kept with what it was made from. The panel asks for the
// same list again and again (the deadlines each time it is shown) while nothing has changed;
// such a call copies the kept text instead of reading the store and writing it anew.
//
// The key names everything the answer depends on (the database's version, the calendar, the
// day, the profile). It is taken before the answer is made: a change that lands while the
// answer is being made gives the next call a new key, so an answer is never kept past a change.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace velmora {

// Thread contract: any thread; two calls that miss at once both make the answer.
template <class Key>
class KeptAnswer {
 public:
  // The answer kept under `key`, or else make()'s, kept under `key` when it succeeds.
  template <class Make>
  Result<JsonText> Get(const Key& key, Make&& make) {
    {
      std::lock_guard lock(mu_);
      if (key_ == key) return JsonText{text_};
    }
    Result<JsonText> made = std::forward<Make>(make)();
    if (made) {
      std::lock_guard lock(mu_);
      key_ = key;
      text_ = made->Text;
    }
    return made;
  }

 private:
  std::mutex mu_;
  std::optional<Key> key_;
  std::string text_;
};

}  // namespace velmora
