// A stand-in for a file manager, as far as dragging files goes. Two modes:
//
//   velmora_drop_target OUT_DIR X Y
//     a folder: a window that accepts a drop of "text/uri-list" with the copy action only,
//     copies every local file it names into OUT_DIR, and writes one line per drop to
//     OUT_DIR/.drops: the action the source chose ("copy", "move", …), a tab, and the
//     addresses received;
//   velmora_drop_target --source X Y PATH...
//     a selection of files: a window from which a drag offers those paths as a
//     "text/uri-list" (copy).
//
// X Y: the window's top-left corner on the screen. Used by the desktop tests that drag a
// template out of the panel and files onto it.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string outDir;

const char* actionName(GdkDragAction action) {
  switch (action) {
    case GDK_ACTION_COPY:
      return "copy";
    case GDK_ACTION_MOVE:
      return "move";
    case GDK_ACTION_LINK:
      return "link";
    default:
      return "other";
  }
}

void onReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time, gpointer) {
  gchar** uris = gtk_selection_data_get_uris(data);
  std::string line = actionName(gdk_drag_context_get_selected_action(context));
  line += '\t';
  bool ok = uris != nullptr;
  for (gchar** u = uris; u && *u; ++u) {
    line += *u;
    line += ' ';
    GFile* source = g_file_new_for_uri(*u);
    gchar* base = g_file_get_basename(source);
    GFile* target = g_file_new_build_filename(outDir.c_str(), base, nullptr);
    if (!g_file_copy(source, target, G_FILE_COPY_NONE, nullptr, nullptr, nullptr, nullptr)) ok = false;
    g_object_unref(target);
    g_free(base);
    g_object_unref(source);
  }
  g_strfreev(uris);
  const std::string report = outDir + "/.drops";
  if (FILE* f = std::fopen(report.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
  // Never "delete": the source keeps its file whatever it offered.
  gtk_drag_finish(context, ok ? TRUE : FALSE, FALSE, time);
}

std::vector<std::string> offered;

void onGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> uris;
  for (const std::string& path : offered) uris.push_back(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
  for (gchar* u : uris) g_free(u);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool source = argc >= 2 && std::string(argv[1]) == "--source";
  if ((!source && argc != 4) || (source && argc < 5)) {
    std::fprintf(stderr, "usage: velmora_drop_target OUT_DIR X Y | --source X Y PATH...\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), source ? "VelmoraDragSource" : "VelmoraDropTarget");
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  static GtkTargetEntry uriList{const_cast<gchar*>("text/uri-list"), 0, 0};
  if (source) {
    for (int i = 4; i < argc; ++i) offered.emplace_back(argv[i]);
    gtk_drag_source_set(window, GDK_BUTTON1_MASK, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-data-get", G_CALLBACK(onGet), nullptr);
  } else {
    outDir = argv[1];
    gtk_drag_dest_set(window, GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-data-received", G_CALLBACK(onReceived), nullptr);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
