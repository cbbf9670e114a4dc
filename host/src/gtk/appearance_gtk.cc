// Colour scheme from org.freedesktop.portal.Settings ("org.freedesktop.appearance", "color-scheme"); interface font
// from GTK's settings.
#include "appearance_gtk.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string_view>

#include "glib_util.h"

namespace charlario::host::gtk {
namespace {

constexpr char NAMESPACE[] = "org.freedesktop.appearance";
constexpr char KEY[] = "color-scheme";

/// Unwraps nested variants (the portal's Read answers a variant inside a variant).
GVariant* unwrap(GVariant* value) {
  GVariant* v = g_variant_ref(value);
  while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  return v;
}

void apply(GVariant* value) {
  GVariant* v = unwrap(value);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
    // 0 no preference, 1 prefer dark, 2 prefer light.
    const bool dark = g_variant_get_uint32(v) == 1;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
  g_variant_unref(v);
}

void onSettingChanged(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer) {
  guarded([&] {
    if (std::string_view(signal) != "SettingChanged") return;
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (std::string_view(ns) == NAMESPACE && std::string_view(key) == KEY) apply(value);
    g_variant_unref(value);
  });
}

void onRead(GObject* source, GAsyncResult* result, gpointer) {
  guarded([&] {
    GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
    if (!reply) return;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    apply(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  });
}

void onProxy(GObject*, GAsyncResult* result, gpointer) {
  guarded([&] {
    GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
    if (!proxy) return;
    // The proxy lives as long as the process, to keep receiving changes.
    g_signal_connect(proxy, "g-signal", G_CALLBACK(onSettingChanged), nullptr);
    g_dbus_proxy_call(proxy, "Read", g_variant_new("(ss)", NAMESPACE, KEY), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000,
                      nullptr, onRead, nullptr);
  });
}

/// Sets the family of GTK's interface font (its setting reads like "Cantarell 11") as the page's sans-serif.
void applyInterfaceFont(GtkSettings* gtkSettings, GParamSpec*, gpointer data) {
  guarded([&] {
    gchar* name = nullptr;
    g_object_get(gtkSettings, "gtk-font-name", &name, nullptr);
    if (!name) return;
    PangoFontDescription* font = pango_font_description_from_string(name);
    g_free(name);
    if (const char* family = pango_font_description_get_family(font); family && *family) {
      webkit_settings_set_sans_serif_font_family(WEBKIT_SETTINGS(data), family);
    }
    pango_font_description_free(font);
  });
}

} // namespace

void followInterfaceFont(WebKitSettings* settings) {
  GtkSettings* gtkSettings = gtk_settings_get_default();
  if (!gtkSettings) return;
  applyInterfaceFont(gtkSettings, nullptr, settings);
  // Disconnected by GLib when the web view's settings go.
  g_signal_connect_object(gtkSettings, "notify::gtk-font-name", G_CALLBACK(applyInterfaceFont), settings,
                          static_cast<GConnectFlags>(0));
}

void followSystemAppearance() {
  if (const char* forced = std::getenv("GTK_THEME"); forced && *forced) return;
  // No auto-start: a desktop session runs the portal already; elsewhere (headless runs) nothing is spawned.
  g_dbus_proxy_new_for_bus(
      G_BUS_TYPE_SESSION,
      static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START | G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES),
      nullptr, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      nullptr, onProxy, nullptr);
}

} // namespace charlario::host::gtk
