/*
 * Builds the tray menu from the given entries and posts a chosen entry's action to the worker
 * pool. State owns the indicator, the menu and the entries, and each clickable item refers to its
 * entry by index. The destructor and the function from Stopper both end in State::remove;
 * whichever comes second finds the indicator null and does nothing.
 */
#include "host/gtk/gtk_tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <vector>

#include "host/gtk/main_thread.h"

namespace velmora::gtk {

struct GtkTray::State {
  host::WorkerPool* pool = nullptr;
  AppIndicator* indicator = nullptr;  // main thread; null once removed
  GtkWidget* menu = nullptr;  // a reference of our own: the indicator drops its one when freed
  std::vector<host::TrayMenuEntry> entries;
  std::atomic<bool> stopped{false};

  // Main thread only. Destroying the menu destroys its items and, with their signal closures, the
  // Entry objects; our own reference goes last, so the menu pointer stays valid until then.
  void remove() {
    if (!indicator) return;
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator);
    indicator = nullptr;
    gtk_widget_destroy(menu);
    g_object_unref(menu);
    menu = nullptr;
  }
};

namespace {

struct Entry {
  GtkTray::State* state;
  std::size_t index;
};

void onActivate(GtkMenuItem*, gpointer data) {
  const auto* e = static_cast<Entry*>(data);
  if (const auto& action = e->state->entries[e->index].action) e->state->pool->Post(action);
}

}  // namespace

GtkTray::GtkTray(const std::string& iconPath, std::vector<host::TrayMenuEntry> menu, host::WorkerPool& pool)
    : state_(std::make_shared<State>()) {
  State* s = state_.get();
  s->pool = &pool;
  s->entries = std::move(menu);
  s->menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  GtkWidget* first = nullptr;
  for (std::size_t i = 0; i < s->entries.size(); ++i) {
    const std::string& title = s->entries[i].title;
    GtkWidget* item = title.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(title.c_str());
    if (!title.empty()) {
      // The closure owns the Entry and deletes it when the item goes. Separators get no handler
      // but still count in the index.
      g_signal_connect_data(item, "activate", G_CALLBACK(onActivate), new Entry{s, i},
                            [](gpointer data, GClosure*) { delete static_cast<Entry*>(data); }, GConnectFlags{});
    }
    if (!first) first = item;
    gtk_menu_shell_append(GTK_MENU_SHELL(s->menu), item);
    gtk_widget_show(item);
  }
  s->indicator = app_indicator_new("velmora", iconPath.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(s->indicator, "Velmora");
  app_indicator_set_menu(s->indicator, GTK_MENU(s->menu));
  app_indicator_set_secondary_activate_target(s->indicator, first);
  app_indicator_set_status(s->indicator, APP_INDICATOR_STATUS_ACTIVE);
}

GtkTray::~GtkTray() { state_->remove(); }

void GtkTray::Stop() { Stopper()(); }

std::function<void()> GtkTray::Stopper() const {
  return [s = state_] {
    // The exchange lets only the first call through, even when several threads call at once.
    if (s->stopped.exchange(true)) return;
    PostToMain([s] { s->remove(); });
  };
}

}  // namespace velmora::gtk
