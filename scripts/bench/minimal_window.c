/* The floor for the app's first paint: a GTK 3 window with a menu bar and a WebKitGTK web view showing inline
 * HTML, titled and sized like the app. Built and started by scripts/bench/bench-host.sh, never shipped. Its options
 * give it the app's settings that change how a page starts and draws (WebKitGTK's defaults are the other way):
 *   --no-compositing   draws the page without compositing;
 *   --sandbox          runs the page's web process in WebKit's bubblewrap sandbox.
 *
 *   cc minimal_window.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) -o minimal-window
 */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean noCompositing = FALSE;
static gboolean sandbox = FALSE;

static const char PAGE[] =
    "<!doctype html><html lang=\"es\"><body style=\"margin:0;background:#f5f2ec;font:16px sans-serif\">"
    "<main style=\"margin:120px auto;width:520px;padding:40px;border:2px dashed #b9ada0;border-radius:16px;"
    "text-align:center;color:#333\"><h1>Charlario</h1><p>Arrastrá los .zip exportados de WhatsApp</p></main>"
    "</body></html>";

static void activate(GtkApplication* app, gpointer unused) {
  (void)unused;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Charlario");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* file = gtk_menu_item_new_with_label("Archivo");
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Cerrar ventana"));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);

  WebKitSettings* settings = webkit_settings_new();
  if (noCompositing) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "about:blank");
  gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--no-compositing") == 0) {
      noCompositing = TRUE;
    } else if (strcmp(argv[i], "--sandbox") == 0) {
      sandbox = TRUE;
    } else {
      g_printerr("usage: %s [--no-compositing] [--sandbox]\n", argv[0]);
      return 2;
    }
  }
  /* Before the first view: WebKit launches web processes with the setting the context has then. */
  if (sandbox) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkApplication* app = gtk_application_new("ar.charlario.BenchMinimalWindow", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), 1, argv);
  g_object_unref(app);
  return status;
}
