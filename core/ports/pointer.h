#pragma once
// Where the mouse pointer is on the screen.

#include <cstdint>
#include <optional>

namespace velmora::platform {

// A point on the screen in physical pixels.
struct Point {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Thread contract: Position and WaitForMotion are called from the edge watcher's thread
// only; Wake from any thread. Position is one short question to the display, never blocking
// for long.
class Pointer {
 public:
  virtual ~Pointer() = default;
  // The pointer's position now; nothing when the display cannot tell.
  virtual std::optional<Point> Position() = 0;
  // Blocks until the pointer has moved since the last call (at once when it already has) or
  // Wake is called, and returns true; returns false at once when this pointer cannot tell of
  // movement, and the watcher then asks Position at every interval instead.
  virtual bool WaitForMotion() { return false; }
  // Ends a WaitForMotion under way, or the next one, at once.
  virtual void Wake() {}
};

}  // namespace velmora::platform
