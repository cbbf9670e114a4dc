// A tiny GTK 3 drag source for real drags under Xvfb: a small window that offers files (text/uri-list) or plain
// text when dragged. Move the pointer onto it, press, move to the target and release (see README.md).
//
//   charlario-drag-source [--at X,Y] [--size N] --files PATH…     offers file:// URIs of the paths
//   charlario-drag-source [--at X,Y] [--size N] --text TEXT        offers text only (text/plain, UTF8_STRING)
//
// Prints "ready WINDOW_ID X Y W H" once mapped, "drag-begin", then "drag-end" or "drag-failed" and exits.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Options {
  int x = 1290, y = 860, size = 100;
  std::vector<std::string> uris;
  std::string text;
  bool files = false;
};

Options gOptions;

void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  if (info == 1) {
    std::vector<gchar*> list;
    for (auto& u : gOptions.uris) list.push_back(u.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
  } else {
    gtk_selection_data_set_text(data, gOptions.text.c_str(), -1);
  }
}

void onBegin(GtkWidget*, GdkDragContext*, gpointer) {
  std::printf("drag-begin\n");
  std::fflush(stdout);
}

void onEnd(GtkWidget*, GdkDragContext*, gpointer) {
  std::printf("drag-end\n");
  std::fflush(stdout);
  // Let the destination fetch data and finish before leaving.
  g_timeout_add(
      1500,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

gboolean onFailed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  std::printf("drag-failed %d\n", static_cast<int>(result));
  std::fflush(stdout);
  return FALSE;
}

void onMapped(GtkWidget* window, GdkEvent*, gpointer) {
  int x = 0, y = 0, w = 0, h = 0;
  GdkWindow* gdk = gtk_widget_get_window(window);
  gdk_window_get_origin(gdk, &x, &y);
  w = gdk_window_get_width(gdk);
  h = gdk_window_get_height(gdk);
  std::printf("ready %lu %d %d %d %d\n", static_cast<unsigned long>(gdk_x11_window_get_xid(gdk)), x, y, w, h);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--at" && i + 1 < argc) {
      std::sscanf(argv[++i], "%d,%d", &gOptions.x, &gOptions.y);
    } else if (arg == "--size" && i + 1 < argc) {
      gOptions.size = std::atoi(argv[++i]);
    } else if (arg == "--text" && i + 1 < argc) {
      gOptions.text = argv[++i];
    } else if (arg == "--files") {
      gOptions.files = true;
      for (++i; i < argc; ++i) {
        GError* error = nullptr;
        gchar* abs = g_canonicalize_filename(argv[i], nullptr);
        gchar* uri = g_filename_to_uri(abs, nullptr, &error);
        g_free(abs);
        if (!uri) {
          std::fprintf(stderr, "bad path %s: %s\n", argv[i], error->message);
          return 2;
        }
        gOptions.uris.emplace_back(uri);
        g_free(uri);
      }
    } else {
      std::fprintf(stderr, "usage: %s [--at X,Y] [--size N] (--files PATH… | --text TEXT)\n", argv[0]);
      return 2;
    }
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "charlario-drag-source");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), gOptions.size, gOptions.size);
  gtk_window_move(GTK_WINDOW(window), gOptions.x, gOptions.y);
  GtkWidget* box = gtk_event_box_new();
  GtkWidget* label = gtk_label_new(gOptions.files ? "files" : "text");
  gtk_container_add(GTK_CONTAINER(box), label);
  gtk_container_add(GTK_CONTAINER(window), box);

  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  if (gOptions.files) {
    gtk_target_list_add_uri_targets(targets, 1);
  } else {
    gtk_target_list_add_text_targets(targets, 2);
  }
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, static_cast<GdkDragAction>(GDK_ACTION_COPY));
  gtk_drag_source_set_target_list(box, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(onDataGet), nullptr);
  g_signal_connect(box, "drag-begin", G_CALLBACK(onBegin), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(onEnd), nullptr);
  g_signal_connect(box, "drag-failed", G_CALLBACK(onFailed), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
