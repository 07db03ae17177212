// The yardstick for the panel's start-up time and memory: the least a GTK window with a
// WebKit view can be, showing an empty page. It prints "ready <epoch ms>" once the page's
// script has run and told the host (the same moment the panel reports: the page talks to
// the host), then stays open until it is ended.
//
//   bare_webview [--tuned]   --tuned applies the panel's WebKit settings and environment

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/gtk/display.h"
#include "host/gtk/webkit_tuning.h"

namespace {

long long epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void onReady(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::printf("ready %lld\n", epochMs());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool tuned = argc > 1 && std::strcmp(argv[1], "--tuned") == 0;
  velmora::gtk::SetWebKitEnvironment(tuned);
  if (!velmora::gtk::OpenDisplay()) {
    std::fprintf(stderr, "bare_webview: no display\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitSettings* settings = webkit_settings_new();
  if (tuned) {
    velmora::gtk::ApplyLightFootprint(context);
    velmora::gtk::ApplyLightFootprint(settings, false);
  }
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(manager, "script-message-received::ready", G_CALLBACK(onReady), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "ready");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 380, 760);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  webkit_web_view_load_html(
      view, "<!doctype html><html><body><script>window.webkit.messageHandlers.ready.postMessage(1)</script></body></html>",
      "about:blank");
  gtk_main();
  return 0;
}
