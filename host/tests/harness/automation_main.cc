// Test build of Charlario that WebKitWebDriver can drive: the shipped host plus automation, a recorder for
// links that would open the system browser and a stand-in for the save dialog. Never installed or shipped; the
// shipped `charlario` has none of them.
//
// WebKitWebDriver starts it with the capability
//   {"webkitgtk:browserOptions": {"binary": "<this program>", "args": ["--automation"]}}
// (the arguments are ignored). Environment:
//   CHARLARIO_TEST_EXTERNAL_LOG  every URI the app would hand to the system's default handler is appended to
//                                this file, one per line, instead of being opened
//   CHARLARIO_TEST_SAVE_CHOICE   a file read at each download in place of the save dialog: its first line is
//                                the path to save to, or "cancel" (a missing file also cancels)
//   CHARLARIO_TEST_SAVE_LOG      the saves are appended to this file, one per line, tab-separated, and the
//                                failure dialog is not shown: "ask <suggested name>", "saved <path>",
//                                "failed <message shown>"
//   CHARLARIO_TEST_FAIL_START    any value: setting up the web view fails, as a broken installation would
//   CHARLARIO_TEST_MENU_LOG      each context menu the page would open is appended to this file, one line per
//                                menu: its items' actions (WebKit's nicks, "custom" for others) separated by spaces
//   CHARLARIO_TEST_SANDBOX_LAUNCHER  the program the sandbox probe tries in place of bubblewrap
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app_context.h"
#include "gtk/test_hooks.h"
#include "host.h"

namespace {

using namespace charlario::host;

void onViewClose(WebKitWebView* view, gpointer) {
  // Deleting the WebDriver session closes the view; without this the session cannot end.
  if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer) {
  WebKitWebView* view = gtk::mainWebView();
  if (!view) return nullptr;
  static bool connected = false;
  if (!connected) {
    g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);
    connected = true;
  }
  return view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  const std::string name(PRODUCT_NAME);
  webkit_application_info_set_name(info, name.c_str());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), nullptr);
}

void allowAutomation(WebKitWebContext* context) {
  if (const char* fail = std::getenv("CHARLARIO_TEST_FAIL_START"); fail && *fail) {
    throw std::runtime_error("test: the web view could not be set up");
  }
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), nullptr);
}

/// Appends `line` to the file named by the environment variable `variable`, if it is set.
void appendToLog(const char* variable, const std::string& line) {
  const char* log = std::getenv(variable);
  if (!log || !*log) return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

void recordExternal(const char* uri) {
  appendToLog("CHARLARIO_TEST_EXTERNAL_LOG", uri);
}

void logSave(const char* what, const char* detail) {
  appendToLog("CHARLARIO_TEST_SAVE_LOG", std::string{what} + '\t' + detail);
}

std::optional<std::string> chooseSaveDestination(const char* suggestedName) {
  logSave("ask", suggestedName);
  const char* choice = std::getenv("CHARLARIO_TEST_SAVE_CHOICE");
  std::string path;
  if (choice && *choice) {
    std::ifstream in(choice);
    std::getline(in, path);
  }
  if (path.empty() || path == "cancel") return std::nullopt;
  return path;
}

void recordSaveFailure(const char* message) {
  logSave("failed", message);
}

void recordCrashLoop(const char* message) {
  appendToLog("CHARLARIO_TEST_CRASH_LOG", message);
}

void recordSaved(const char* path) {
  logSave("saved", path);
}

void recordContextMenu(WebKitContextMenu* menu) {
  std::string line;
  GEnumClass* actions = G_ENUM_CLASS(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    const GEnumValue* value = g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
    if (!line.empty()) line += ' ';
    line += webkit_context_menu_item_is_separator(item) ? "separator" : value ? value->value_nick : "custom";
  }
  g_type_class_unref(actions);
  appendToLog("CHARLARIO_TEST_MENU_LOG", line);
}

} // namespace

int main() {
  gtk::TestHooks hooks;
  hooks.onWebContext = allowAutomation;
  hooks.controlledByAutomation = true;
  hooks.openExternal = recordExternal;
  hooks.onContextMenu = recordContextMenu;
  if (const char* launcher = std::getenv("CHARLARIO_TEST_SANDBOX_LAUNCHER"); launcher && *launcher) {
    hooks.sandboxLauncher = launcher;
  }
  // Without these variables the real save dialog and failure dialog show, as in the shipped program.
  if (const char* choice = std::getenv("CHARLARIO_TEST_SAVE_CHOICE"); choice && *choice) {
    hooks.chooseSaveDestination = chooseSaveDestination;
  }
  if (const char* log = std::getenv("CHARLARIO_TEST_SAVE_LOG"); log && *log) {
    hooks.reportSaveFailure = recordSaveFailure;
    hooks.onSaved = recordSaved;
  }
  if (const char* log = std::getenv("CHARLARIO_TEST_CRASH_LOG"); log && *log) hooks.reportCrashLoop = recordCrashLoop;
  gtk::setTestHooks(hooks);
  run();
  return 0;
}
