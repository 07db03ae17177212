#pragma once
// The monitors of the desktop and their work areas (the screen less panels and task bars).

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

// A screen rectangle in physical pixels; Right and Bottom lie one past the last pixel.
struct Rect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Monitor {
  std::string ID;     // the system's stable name of the output; a key of the settings
  std::string Label;  // "Монитор 1 — 1920×1080 (основной)"
  bool Primary = false;
  Rect Work;  // work area
  Rect Full;  // whole monitor
};

// Thread contract: every method may be called from any thread, the edge watcher's included,
// every 50 ms; each asks the system afresh (nothing cached) and never blocks for long.
class Monitors {
 public:
  virtual ~Monitors() = default;
  // Every monitor of the desktop in the system's order, labelled; empty when none is known.
  virtual std::vector<Monitor> EnumMonitors() = 0;
  // The system's work area of the primary screen, the last fallback of a placement.
  virtual Rect WorkArea() = 0;
};

}  // namespace velmora::platform
