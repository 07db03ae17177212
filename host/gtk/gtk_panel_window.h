#pragma once
// The panel's GTK window as the core drives it (platform::PanelWindow), and the finder the
// App's window set-up polls for it. Calls come from any thread and are carried out on the
// main thread; once the host's window is gone they do nothing.

#include <gtk/gtk.h>

#include <memory>
#include <string_view>

#include "core/ports/panel_window.h"

namespace velmora::gtk {

// Thread contract: built and destroyed on the main thread; Find is called from the App's
// set-up thread.
class GtkWindowFinder final : public platform::WindowFinder {
 public:
  // `window` is the panel's window ("Velmora"); it must outlive this finder.
  explicit GtkWindowFinder(GtkWindow* window);
  // Every window handed out before goes inert: the host is about to destroy the window.
  ~GtkWindowFinder() override;
  GtkWindowFinder(const GtkWindowFinder&) = delete;
  GtkWindowFinder& operator=(const GtkWindowFinder&) = delete;

  // The panel's window when `title` is its title ("Velmora"), else nullptr.
  std::unique_ptr<platform::PanelWindow> Find(std::string_view title) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace velmora::gtk
