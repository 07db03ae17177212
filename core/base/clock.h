#pragma once
// "Now" for the whole core. Production code uses SystemClock; tests pass a FixedClock so
// they choose the moment instead of sleeping.

#include <mutex>

#include "core/base/date.h"

namespace velmora {

// Thread contract: Now() may be called from any thread and never blocks.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current moment in local time.
  [[nodiscard]] virtual LocalTime Now() const = 0;
  [[nodiscard]] Date Today() const { return Now().date; }
};

class SystemClock final : public Clock {
 public:
  [[nodiscard]] LocalTime Now() const override;
};

// A clock that stands still until told otherwise.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime t) : t_(t) {}
  [[nodiscard]] LocalTime Now() const override {
    std::lock_guard lock(mu_);
    return t_;
  }
  void Set(LocalTime t) {
    std::lock_guard lock(mu_);
    t_ = t;
  }

 private:
  mutable std::mutex mu_;
  LocalTime t_;
};

}  // namespace velmora
