// A stand-in for xdg-desktop-portal's Settings interface on the session bus, to test that the host follows
// the desktop's colour scheme: answers ("org.freedesktop.appearance", "color-scheme") and announces changes.
//
//   charlario-fake-portal SCHEME      0 no preference, 1 prefer dark, 2 prefer light
//
// Prints "ready" once it owns org.freedesktop.portal.Desktop. Each line read on standard input ("0", "1" or
// "2") changes the scheme and emits SettingChanged. Ends when standard input closes.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

guint32 gScheme = 0;
GDBusConnection* gConnection = nullptr;
GMainLoop* gLoop = nullptr;

constexpr char INTROSPECTION[] = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* invocation, gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  g_variant_get(params, "(&s&s)", &ns, &key);
  if (std::strcmp(ns, "org.freedesktop.appearance") != 0 || std::strcmp(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
    return;
  }
  GVariant* value = g_variant_new_uint32(gScheme);
  // Read answers a variant inside the variant (the portal's historical form); ReadOne the plain one.
  if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
  return g_variant_new_uint32(2);
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(gLoop);
    return G_SOURCE_REMOVE;
  }
  gScheme = static_cast<guint32>(std::atoi(line));
  g_free(line);
  g_dbus_connection_emit_signal(
      gConnection, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(gScheme)), nullptr);
  g_dbus_connection_flush_sync(gConnection, nullptr, nullptr);
  std::printf("changed %u\n", gScheme);
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

void onNameAcquired(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void onNameLost(GDBusConnection*, const gchar*, gpointer) {
  std::fprintf(stderr, "could not own org.freedesktop.portal.Desktop\n");
  std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCHEME\n", argv[0]);
    return 2;
  }
  gScheme = static_cast<guint32>(std::atoi(argv[1]));
  GError* error = nullptr;
  gConnection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!gConnection) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
  static const GDBusInterfaceVTable VTABLE = {onCall, onGetProperty, nullptr, {}};
  g_dbus_connection_register_object(gConnection, "/org/freedesktop/portal/desktop", node->interfaces[0], &VTABLE,
                                    nullptr, nullptr, nullptr);
  g_bus_own_name_on_connection(gConnection, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                               onNameAcquired, onNameLost, nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onInput, nullptr);
  gLoop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(gLoop);
  g_dbus_node_info_unref(node);
  return 0;
}
