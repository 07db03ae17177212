#include "host/gtk/panel_host.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/app/events.h"
#include "core/logging/logging.h"
#include "host/gtk/app_scheme.h"
#include "host/gtk/app_uri.h"
#include "host/gtk/dropped_files.h"
#include "host/gtk/webkit_tuning.h"

namespace velmora::gtk {

namespace {

constexpr std::string_view kUriListTarget = "text/uri-list";
// Opaque #12141C, the page's own background, so that nothing flashes while it loads.
constexpr GdkRGBA kBackground{18.0 / 255.0, 20.0 / 255.0, 28.0 / 255.0, 1.0};

void addUserStyleSheet(WebKitWebView* view, const std::string& css) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), sheet);
  webkit_user_style_sheet_unref(sheet);
}

void paintBackground(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #12141C; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

bool offersUriList(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
    const bool match = name && kUriListTarget == name;
    g_free(name);
    if (match) return true;
  }
  return false;
}

}  // namespace

// What is known of the drag under way: its data (the file list) and its drop may come in
// either order.
struct PanelHost::Drop {
  GdkDragContext* context = nullptr;  // the drag these fields belong to (a reference is held)
  DroppedFiles files;
  bool havePaths = false;
  bool dropped = false;
  bool requested = false;
  int x = 0;
  int y = 0;

  void reset(GdkDragContext* next) {
    if (context == next) return;
    if (context) g_object_unref(context);
    context = next ? GDK_DRAG_CONTEXT(g_object_ref(next)) : nullptr;
    files = {};
    havePaths = dropped = requested = false;
    x = y = 0;
  }
  ~Drop() { reset(nullptr); }
};

PanelHost::PanelHost(PanelHostOptions options)
    : options_(std::move(options)), pool_(options_.workers), drop_(std::make_unique<Drop>()) {
  context_ = webkit_web_context_new_ephemeral();
  ApplyLightFootprint(context_);
  RegisterAppScheme(context_, assets_, pool_);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(onAutomationStarted), this);
  }

  WebKitSettings* settings = webkit_settings_new();
  ApplyLightFootprint(settings, options_.developerExtras);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings,
                                       "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  webkit_web_view_set_background_color(view_, &kBackground);
  if (!options_.fontStyleSheet.empty()) addUserStyleSheet(view_, options_.fontStyleSheet);
  bridge_ = std::make_unique<NativeBridge>(view_, ops_, pool_);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
  // Ahead of the view's own handlers, which keep going: the page sees the drag as usual.
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(onDragDataReceived), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(onDragDrop), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(window_);
  gtk_window_set_title(win, "Velmora");
  gtk_window_set_default_size(win, kPanelWidth, kPanelHeight);
  gtk_window_set_decorated(win, FALSE);
  gtk_window_set_resizable(win, FALSE);
  gtk_window_set_keep_above(win, TRUE);
  gtk_window_set_skip_taskbar_hint(win, TRUE);
  gtk_window_set_skip_pager_hint(win, TRUE);
  gtk_window_set_icon(win, nullptr);
  paintBackground(window_);
  g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));  // the window itself stays hidden

  const std::string start(kAppStartUri);
  webkit_web_view_load_uri(view_, start.c_str());
}

void PanelHost::Serve(const host::AssetRouter& assets, OperationTable& ops) {
  assets_ = &assets;
  ops_.target = &ops;
}

Result<std::string> PanelHost::ServedOperations::Call(std::string_view op, const Json& args) {
  if (!target) return Fail("ядро ещё не запущено");
  return target->Call(op, args);
}

std::vector<std::string> PanelHost::ServedOperations::OperationNames() const {
  return target ? target->OperationNames() : std::vector<std::string>{};
}

PanelHost::~PanelHost() {
  // Calls under way finish first; their answers find the bridge gone and are dropped.
  pool_.Stop();
  bridge_.reset();
  drop_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  if (options_.automation) g_signal_handlers_disconnect_by_data(context_, this);
  gtk_widget_destroy(window_);
  g_object_unref(context_);
}

void PanelHost::Present() { gtk_window_present(GTK_WINDOW(window_)); }

void PanelHost::Hide() { gtk_widget_hide(window_); }

bool PanelHost::IsVisible() const { return gtk_widget_get_visible(window_); }

gboolean PanelHost::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
  auto* host = static_cast<PanelHost*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string target = uri ? uri : "";
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && IsAppUri(target)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      // The panel never leaves its page and never opens a window of its own: a link the user
      // followed opens in the browser, anything else (a dropped file, a script) goes nowhere.
      if (IsExternalUri(target) && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          webkit_navigation_action_is_user_gesture(action))
        host->openExternal(target);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // Nothing is downloaded into the panel.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

gboolean PanelHost::onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self) {
  // The page draws its own menus; the engine's (reload, back, inspect) only with the inspector.
  return static_cast<PanelHost*>(self)->options_.developerExtras ? FALSE : TRUE;
}

void PanelHost::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // The panel runs all day: a page whose process died is loaded again rather than left blank.
  logging::Errorf("процесс страницы завершился ({}), страница загружается заново",
                  reason == WEBKIT_WEB_PROCESS_CRASHED ? "сбой" : "превышен предел памяти");
  const std::string start(kAppStartUri);
  webkit_web_view_load_uri(view, start.c_str());
}

gboolean PanelHost::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  // A refused navigation is no failure of the page.
  if (!g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    logging::Errorf("страница {}: {}", uri ? uri : "", error ? error->message : "");
  return FALSE;
}

void PanelHost::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Velmora");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationWebView), self);
}

GtkWidget* PanelHost::onAutomationWebView(WebKitAutomationSession*, gpointer self) {
  auto* host = static_cast<PanelHost*>(self);
  host->Present();
  return GTK_WIDGET(host->view_);
}

void PanelHost::openExternal(const std::string& uri) {
  if (!options_.openExternal) return;
  pool_.Post([open = options_.openExternal, uri] { open(uri); });
}

void PanelHost::onDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                   guint, gpointer self) {
  auto* host = static_cast<PanelHost*>(self);
  gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
  const bool uriList = target && kUriListTarget == target;
  g_free(target);
  if (!uriList || host->draggedFromPage(context)) return;
  Drop& drop = *host->drop_;
  drop.reset(context);
  const gint length = gtk_selection_data_get_length(data);
  const guchar* bytes = gtk_selection_data_get_data(data);
  drop.files = length > 0 && bytes
                   ? FilesFromUriList(std::string_view(reinterpret_cast<const char*>(bytes),
                                                       static_cast<std::size_t>(length)))
                   : DroppedFiles{};
  drop.havePaths = true;
  if (drop.dropped) host->deliverDrop();
}

gboolean PanelHost::onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                               gpointer self) {
  auto* host = static_cast<PanelHost*>(self);
  // A template tile dragged out and let go over the panel itself: a file of ours, not one
  // the user brings from a file manager.
  if (host->draggedFromPage(context)) return FALSE;
  Drop& drop = *host->drop_;
  drop.reset(context);
  drop.dropped = true;
  drop.x = x;
  drop.y = y;
  if (drop.havePaths) {
    host->deliverDrop();
  } else if (!drop.requested && offersUriList(context)) {
    drop.requested = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  }
  return FALSE;  // the view goes on with the drop, so the page sees it too
}

void PanelHost::deliverDrop() {
  Drop& drop = *drop_;
  // The local paths, the point of the drop in the page's CSS pixels and the names of the items
  // without a local path: fn(paths, x, y, refused). The page decides by the point whether it
  // landed on a drop target (the templates grid), which adds the paths and names the rest.
  if (!drop.files.paths.empty() || !drop.files.refused.empty())
    bridge_->Emit(EventName(Event::FilesDropped),
                  Json::array({Json(drop.files.paths), drop.x, drop.y, Json(drop.files.refused)}));
  drop.reset(nullptr);
}

}  // namespace velmora::gtk
