/*
 * Moves the function to the heap and hands it to a one-shot idle source, whose destroy callback
 * deletes it after the run.
 */
#include "host/gtk/main_thread.h"

#include <glib.h>

#include <utility>

namespace velmora::gtk {

void PostToMain(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace velmora::gtk
