#pragma once
// Starting the program when the user logs on.

#include "core/base/result.h"

namespace velmora::platform {

// Thread contract: called from bound calls on any thread; each call reads or writes the
// per-user entry afresh.
class Autostart {
 public:
  virtual ~Autostart() = default;
  // Creates (true) or removes (false) the entry; removing an absent entry succeeds.
  virtual Status Set(bool on) = 0;
  // Whether the entry exists now, whatever program it names; false when it cannot be read.
  virtual bool IsOn() = 0;
};

}  // namespace velmora::platform
