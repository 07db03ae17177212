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

// Thread contract: called from the edge watcher's thread only, every 50 ms for the whole
// run; one short question to the display each time, never blocking for long.
class Pointer {
 public:
  virtual ~Pointer() = default;
  // The pointer's position now; nothing when the display cannot tell.
  virtual std::optional<Point> Position() = 0;
};

}  // namespace velmora::platform
