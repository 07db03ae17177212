#pragma once
// The program's icon in the desktop's status area (an AppIndicator, shown by any
// StatusNotifier host), with the panel's everyday entries and the program's only exit.
//
// AppIndicator reports no plain click on the icon: a click opens the menu, whose first entry
// shows the panel, and the secondary activation (a middle click on most hosts) runs that
// first entry as well. Without a StatusNotifier host the icon is simply not seen; the
// program runs on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/common/tray_menu.h"
#include "host/common/worker_pool.h"

namespace velmora::gtk {

// Thread contract: built and destroyed on the main thread; Stop from any thread.
class GtkTray {
 public:
  // Shows the icon (the image file at `iconPath`) with the tooltip "Velmora" and the menu,
  // whose actions run on `actions` (never on the main loop). `actions` outlives the tray.
  GtkTray(const std::string& iconPath, std::vector<host::TrayMenuEntry> menu, host::WorkerPool& actions);
  ~GtkTray();
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  // Removes the icon (once; later calls do nothing).
  void Stop();
  // Stop as a function that stays safe to call after the tray is gone (for the quit action).
  [[nodiscard]] std::function<void()> Stopper() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velmora::gtk
