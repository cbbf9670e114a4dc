// Seams of the GTK shell for test builds (WebDriver automation, a recorder for external links). The shipped
// program never installs them, so it cannot be driven from outside.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace charlario::host::gtk {

struct TestHooks {
  /// Called once with the web context right after it is created.
  void (*onWebContext)(WebKitWebContext* context) = nullptr;
  /// Creates the main window's web view as controlled by automation.
  bool controlledByAutomation = false;
  /// Replaces the system's default handler for links that leave the application.
  void (*openExternal)(const char* uri) = nullptr;
};

/// Installs `hooks`; call before run().
void setTestHooks(const TestHooks& hooks);

/// The main window and its web view while they exist, else null.
GtkWindow* mainWindow();
WebKitWebView* mainWebView();

} // namespace charlario::host::gtk
