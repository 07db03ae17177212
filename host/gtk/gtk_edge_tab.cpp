/*
 * Runs a small undecorated GTK window that turns a click or a resting pointer into a call of
 * onOpen on the worker pool. Hide and ShowAt queue their work on the main thread, where showAt
 * stores the placement in State and the draw and pointer handlers read it back. Queued work shares
 * ownership of State, while the signal handlers and the hover timer hold a bare pointer to it, so
 * the destructor ends both before it lets State go.
 */
#include "host/gtk/gtk_edge_tab.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "core/shell/edge_tab_layout.h"
#include "host/gtk/main_thread.h"

namespace velmora::gtk {

// Main thread only, but for the fields set at construction.
struct GtkEdgeTab::State {
  std::function<void()> onOpen;
  host::WorkerPool* actions = nullptr;
  GtkWidget* window = nullptr;  // null once destroyed
  shell::TabLayout layout;
  std::array<std::uint32_t, 4> colors{};
  bool hover = false;
  guint hoverTimer = 0;  // the armed hover timer's source, 0 when none

  // Physical pixels per logical one, at least 1 because callers divide by it. Needs a window that
  // still exists.
  [[nodiscard]] int gdkScale() const { return std::max(1, gtk_widget_get_scale_factor(window)); }

  // Does nothing when no timer is armed, so callers need not check first.
  void cancelHover() {
    if (hoverTimer == 0) return;
    g_source_remove(hoverTimer);
    hoverTimer = 0;
  }

  void fire() {
    if (onOpen) actions->Post(onOpen);
  }
};

namespace {

using State = GtkEdgeTab::State;

// Red is in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green about 0.5 and blue
// 1.
void setColor(cairo_t* cr, std::uint32_t c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* s = static_cast<State*>(data);
  const shell::TabLayout& t = s->layout;
  // The layout is in physical pixels; GTK draws in logical ones.
  cairo_scale(cr, 1.0 / s->gdkScale(), 1.0 / s->gdkScale());
  // Each gradient row is a strip one physical pixel high; with smoothing off, neighbouring strips
  // meet without blending at their edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (std::int32_t row = 0; row < t.h; ++row) {
    setColor(cr, shell::GradientRow(s->colors, row, t.h));
    cairo_rectangle(cr, 0, row, t.w, 1);
    cairo_fill(cr);
  }
  const shell::TabGlyphs g = shell::TabGlyphsFor(t.w, t.h, t.side, t.scale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (const platform::Rect& dot : g.dots) cairo_rectangle(cr, dot.Left, dot.Top, dot.Right - dot.Left, dot.Bottom - dot.Top);
  cairo_fill(cr);
  // Smoothing comes back for the chevron, which is a stroked line and not a set of filled
  // rectangles.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(cr, g.penWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_move_to(cr, g.chevron[0].X, g.chevron[0].Y);
  cairo_line_to(cr, g.chevron[1].X, g.chevron[1].Y);
  cairo_line_to(cr, g.chevron[2].X, g.chevron[2].Y);
  cairo_stroke(cr);
  return TRUE;
}

gboolean onHoverElapsed(gpointer data) {
  auto* s = static_cast<State*>(data);
  // Cleared because returning G_SOURCE_REMOVE ends this source: cancelHover must not later remove
  // an id that is already gone.
  s->hoverTimer = 0;
  s->fire();
  return G_SOURCE_REMOVE;
}

gboolean onPointerOver(GtkWidget*, GdkEvent*, gpointer data) {
  auto* s = static_cast<State*>(data);
  // The first movement arms the timer; further movements do not restart it.
  if (s->hover && s->hoverTimer == 0) s->hoverTimer = g_timeout_add(shell::kTabHoverDelayMs, onHoverElapsed, s);
  return FALSE;
}

gboolean onLeave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  static_cast<State*>(data)->cancelHover();
  return FALSE;
}

gboolean onRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto* s = static_cast<State*>(data);
  // A click during the hover delay drops the armed timer, so that the timer does not ask for a
  // second opening.
  s->cancelHover();
  s->fire();
  return TRUE;
}

// The outline as the window's shape, for the input as well as the picture.
void applyShape(State& s) {
  GdkWindow* gdkWindow = gtk_widget_get_window(s.window);
  if (!gdkWindow) return;
  const int g = s.gdkScale();
  cairo_region_t* region = cairo_region_create();
  for (const platform::Rect& r : shell::TabOutline(s.layout.w, s.layout.h, s.layout.radius, s.layout.side)) {
    // Whole division rounds down for positive values, and a thin strip keeps at least one logical
    // pixel: at factor 2, edges 3 and 4 give position 1 and width max(1, 0) = 1.
    const cairo_rectangle_int_t rect{r.Left / g, r.Top / g, std::max(1, (r.Right - r.Left) / g),
                                     std::max(1, (r.Bottom - r.Top) / g)};
    cairo_region_union_rectangle(region, &rect);
  }
  gdk_window_shape_combine_region(gdkWindow, region, 0, 0);
  cairo_region_destroy(region);
}

void showAt(State& s, const TabPlacement& p) {
  s.layout = shell::LayOutTab(p.work, p.side, p.pos, p.width, p.height, p.scale);
  s.colors = p.colors;
  s.hover = p.hoverOpens;
  // A timer armed under the previous placement must not open the panel once hover opening is
  // switched off.
  if (!s.hover) s.cancelHover();
  auto* w = GTK_WINDOW(s.window);
  const int g = s.gdkScale();
  gtk_widget_set_size_request(s.window, std::max(1, s.layout.w / g), std::max(1, s.layout.h / g));
  gtk_window_resize(w, std::max(1, s.layout.w / g), std::max(1, s.layout.h / g));
  gtk_window_move(w, s.layout.x / g, s.layout.y / g);
  // Realizing creates the GdkWindow that applyShape needs; without it applyShape returns early,
  // and the tab would first appear unshaped.
  gtk_widget_realize(s.window);
  applyShape(s);
  gtk_widget_show(s.window);
  // Window managers forget "above" when a window is hidden; it is asked for at every show.
  gtk_window_set_keep_above(w, TRUE);
  gtk_widget_queue_draw(s.window);
}

}  // namespace

GtkEdgeTab::GtkEdgeTab(std::function<void()> onOpen, host::WorkerPool& actions) : state_(std::make_shared<State>()) {
  state_->onOpen = std::move(onOpen);
  state_->actions = &actions;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* w = GTK_WINDOW(window);
  gtk_window_set_role(w, "VelmoraEdgeTab");
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_skip_pager_hint(w, TRUE);
  gtk_window_set_accept_focus(w, FALSE);
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_window_set_keep_above(w, TRUE);
  // A dock: window managers keep it above ordinary windows, on every desktop, undecorated,
  // and never give it the focus.
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  State* s = state_.get();
  g_signal_connect(window, "draw", G_CALLBACK(onDraw), s);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(onPointerOver), s);
  g_signal_connect(window, "enter-notify-event", G_CALLBACK(onPointerOver), s);
  g_signal_connect(window, "leave-notify-event", G_CALLBACK(onLeave), s);
  g_signal_connect(window, "button-release-event", G_CALLBACK(onRelease), s);
  state_->window = window;
}

GtkEdgeTab::~GtkEdgeTab() {
  state_->cancelHover();
  gtk_widget_destroy(state_->window);
  state_->window = nullptr;
}

void GtkEdgeTab::Hide() {
  PostToMain([s = state_] {
    if (!s->window) return;
    s->cancelHover();
    gtk_widget_hide(s->window);
  });
}

void GtkEdgeTab::ShowAt(const TabPlacement& placement) {
  // The placement is copied into the closure, since the caller's reference may be gone by the time
  // the main loop runs it.
  PostToMain([s = state_, placement] {
    if (s->window) showAt(*s, placement);
  });
}

}  // namespace velmora::gtk
