#pragma once
// The desktop window of the panel: a GTK window holding one web view that shows the page
// from the program's own scheme, with the native bridge to the core and file drops.
//
// Window options: titled "Velmora", 380 × 760 logical pixels, no frame, not resizable by the
// user, kept above other windows, hidden at start, left out of the task bar and the pager,
// no icon, opaque #12141C behind the page; a close request (Alt+F4, the window manager)
// hides the window instead of ending the program.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/bridge.h"
#include "host/common/asset_router.h"
#include "host/gtk/native_bridge.h"
#include "host/common/worker_pool.h"

namespace velmora::gtk {

inline constexpr int kPanelWidth = 380;
inline constexpr int kPanelHeight = 760;

struct PanelHostOptions {
  // Lets WebKitWebDriver drive the view (end-to-end tests only): the context allows
  // automation and the view is the one an automation session gets.
  bool automation = false;
  // The web inspector and the page's native context menu.
  bool developerExtras = false;
  // Threads that run the page's calls.
  std::size_t workers = 4;
  // Opens an http(s) or mailto address in the user's browser; called on a worker thread.
  std::function<void(const std::string& uri)> openExternal;
  // A user style sheet over the page's, for its fonts (PageFontStyleSheet); none when empty.
  std::string fontStyleSheet;
};

// Thread contract: built, used and destroyed on the GTK main thread after gtk_init, except
// events(), whose sink any thread may use while the host exists.
class PanelHost {
 public:
  // Builds the hidden window and starts loading the page: WebKit starts its processes now,
  // and their requests wait for the main loop.
  explicit PanelHost(PanelHostOptions options);
  // Waits for the calls under way, then destroys the window. Detach the core's events first.
  ~PanelHost();
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;

  // Serves the page from `assets` and its calls from `ops`, which outlive the host. Called
  // once, before the main loop runs, so that the start-up that builds the App goes on while
  // WebKit starts.
  void Serve(const host::AssetRouter& assets, OperationTable& ops);

  // The sink to hand to the core (App::Attach).
  EventSink& events() { return *bridge_; }
  // Called once when the page's first call has been answered.
  void OnPageReady(std::function<void()> hook) { bridge_->OnFirstAnswered(std::move(hook)); }

  // Shows the window and raises it.
  void Present();
  // Hides the window (the page keeps running).
  void Hide();
  [[nodiscard]] bool IsVisible() const;

  [[nodiscard]] GtkWindow* window() const { return GTK_WINDOW(window_); }
  [[nodiscard]] WebKitWebView* view() const { return view_; }
  // Whether a drag started on this panel's own page (a template tile), not in another window.
  [[nodiscard]] bool draggedFromPage(GdkDragContext* context) const {
    return gtk_drag_get_source_widget(context) == GTK_WIDGET(view_);
  }

 private:
  struct Drop;
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static GtkWidget* onAutomationWebView(WebKitAutomationSession*, gpointer self);
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static void onDragDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                 guint info, guint time, gpointer self);
  static gboolean onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  void openExternal(const std::string& uri);
  void deliverDrop();

  // The operations Serve names; the bridge exists from the start, so that the page's handler
  // is registered before the page loads.
  class ServedOperations final : public OperationTable {
   public:
    OperationTable* target = nullptr;
    Result<std::string> Call(std::string_view op, const Json& args) override;
    [[nodiscard]] std::vector<std::string> OperationNames() const override;
  };

  PanelHostOptions options_;
  ServedOperations ops_;
  host::WorkerPool pool_;
  WebKitWebContext* context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  const host::AssetRouter* assets_ = nullptr;  // set by Serve; the page's scheme reads it
  std::unique_ptr<NativeBridge> bridge_;
  std::unique_ptr<Drop> drop_;
};

}  // namespace velmora::gtk
