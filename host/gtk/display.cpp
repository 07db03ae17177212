#include "host/gtk/display.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace velmora::gtk {

bool OpenDisplay() {
  // The desktop shell talks to X on connections of its own from several threads.
  XInitThreads();
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  ::setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", /*overwrite=*/0);
  // The page's scripts run in the JavaScript engine's interpreter and first compiler only.
  // Its optimizing compiler pays off for long-running scripts; here it only ever compiled a
  // few of the engine's own promise functions at start, and its code and data cost the web
  // process 3 MiB for as long as the panel runs. The lists draw as fast without it.
  ::setenv("JSC_useDFGJIT", "0", /*overwrite=*/0);
  gdk_set_allowed_backends("x11");
  return gtk_init_check(nullptr, nullptr);
}

void ShowMessageBox(const std::string& title, const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace velmora::gtk
