#include "host/gtk/gtk_panel_window.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "host/gtk/main_thread.h"

namespace velmora::gtk {

struct GtkWindowFinder::Shared {
  GtkWindow* window = nullptr;  // main thread only; null once the host is going away
  std::string title;
  std::atomic<unsigned> dpi{96};
  // What the core last asked for, or what the window did on its own (a close request).
  std::atomic<bool> visible{false};
  gulong showHandler = 0;
  gulong hideHandler = 0;
  gulong scaleHandler = 0;
};

namespace {

// GTK scales windows by whole factors (GDK_SCALE); the core counts in DPI.
unsigned dpiOf(GtkWindow* window) {
  return 96u * static_cast<unsigned>(std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))));
}

class GtkPanelWindow final : public platform::PanelWindow {
 public:
  explicit GtkPanelWindow(std::shared_ptr<GtkWindowFinder::Shared> shared) : shared_(std::move(shared)) {}

  void ApplyToolWindowStyle() override {
    onMain([](GtkWindow* w) {
      gtk_window_set_skip_taskbar_hint(w, TRUE);
      gtk_window_set_skip_pager_hint(w, TRUE);
      // A utility window: window managers keep it undecorated as asked, place it where the
      // program says, and still give it the keyboard when the user clicks into it.
      gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_focus_on_map(w, FALSE);
    });
  }

  unsigned Dpi() override { return shared_->dpi.load(); }

  void SetBoundsTopmost(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override {
    onMain([=](GtkWindow* w) {
      // GTK places in logical pixels; the core computes physical ones.
      const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w)));
      const int w1 = std::max(1, width / scale), h1 = std::max(1, height / scale);
      gtk_window_move(w, x / scale, y / scale);
      // The window is not resizable by the user, and GTK sizes such a window by its size
      // request: the request must follow, or it would not shrink below its first size.
      gtk_widget_set_size_request(GTK_WIDGET(w), w1, h1);
      gtk_window_resize(w, w1, h1);
      gtk_window_set_keep_above(w, TRUE);
    });
  }

  void ShowNoActivate() override {
    shared_->visible = true;
    onMain([](GtkWindow* w) {
      gtk_window_set_focus_on_map(w, FALSE);
      gtk_widget_show(GTK_WIDGET(w));
      // Window managers forget "above" when a window is hidden; it is asked for at every show.
      gtk_window_set_keep_above(w, TRUE);
    });
  }

  void Hide() override {
    shared_->visible = false;
    onMain([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
  }

  bool IsVisible() override { return shared_->visible.load(); }

 private:
  template <class F>
  void onMain(F work) {
    PostToMain([shared = shared_, work] {
      if (shared->window) work(shared->window);
    });
  }

  std::shared_ptr<GtkWindowFinder::Shared> shared_;
};

}  // namespace

GtkWindowFinder::GtkWindowFinder(GtkWindow* window) : shared_(std::make_shared<Shared>()) {
  shared_->window = window;
  shared_->title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  shared_->dpi = dpiOf(window);
  shared_->visible = gtk_widget_get_visible(GTK_WIDGET(window));
  auto* shared = shared_.get();
  shared_->showHandler = g_signal_connect(window, "show", G_CALLBACK(+[](GtkWidget*, gpointer s) {
                                            static_cast<Shared*>(s)->visible = true;
                                          }),
                                          shared);
  shared_->hideHandler = g_signal_connect(window, "hide", G_CALLBACK(+[](GtkWidget*, gpointer s) {
                                            static_cast<Shared*>(s)->visible = false;
                                          }),
                                          shared);
  shared_->scaleHandler = g_signal_connect(window, "notify::scale-factor",
                                           G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer s) {
                                             static_cast<Shared*>(s)->dpi = dpiOf(GTK_WINDOW(w));
                                           }),
                                           shared);
}

GtkWindowFinder::~GtkWindowFinder() {
  g_signal_handler_disconnect(shared_->window, shared_->showHandler);
  g_signal_handler_disconnect(shared_->window, shared_->hideHandler);
  g_signal_handler_disconnect(shared_->window, shared_->scaleHandler);
  shared_->window = nullptr;
}

std::unique_ptr<platform::PanelWindow> GtkWindowFinder::Find(std::string_view title) {
  if (title != shared_->title) return nullptr;
  return std::make_unique<GtkPanelWindow>(shared_);
}

}  // namespace velmora::gtk
