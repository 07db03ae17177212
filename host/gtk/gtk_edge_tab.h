#pragma once
// The edge tab as a GTK window: a small painted strip at the screen edge that stands in for
// the collapsed panel. A click on it opens the panel; in the hover modes, resting the pointer
// on it for 350 ms does too. It lives on the GTK main loop; the panel's operations move it
// from other threads by posting to that loop, and opening runs on a worker so that no
// main-loop callback waits for the App's locks.

#include <functional>
#include <memory>

#include "core/app/panel.h"
#include "host/common/worker_pool.h"

namespace velmora::gtk {

// Thread contract: built and destroyed on the main thread; Hide and ShowAt from any thread
// (carried out on the main thread, in the order called); onOpen runs on `actions`.
class GtkEdgeTab final : public EdgeTab {
 public:
  // Creates the window, hidden. `actions` outlives the tab.
  GtkEdgeTab(std::function<void()> onOpen, host::WorkerPool& actions);
  ~GtkEdgeTab() override;  // destroys the window; posted work still queued then does nothing
  GtkEdgeTab(const GtkEdgeTab&) = delete;
  GtkEdgeTab& operator=(const GtkEdgeTab&) = delete;

  // Cancels a pending hover opening and hides the tab.
  void Hide() override;
  // Places, shapes, paints and shows the tab without taking the focus.
  void ShowAt(const TabPlacement& placement) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velmora::gtk
