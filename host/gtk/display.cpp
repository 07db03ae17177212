#include "host/gtk/display.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

namespace velmora::gtk {

bool OpenDisplay() {
  // The desktop shell talks to X on connections of its own from several threads.
  XInitThreads();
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
