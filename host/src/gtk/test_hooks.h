// Seams of the GTK shell for test builds (WebDriver automation, recorders for external links and saves). The shipped
// program never installs them, so it cannot be driven from outside.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace charlario::host::gtk {

struct TestHooks {
  /// Called once with the web context right after it is created.
  void (*onWebContext)(WebKitWebContext* context) = nullptr;
  /// Creates the main window's web view as controlled by automation.
  bool controlledByAutomation = false;
  /// Replaces the system's default handler for links that leave the application.
  void (*openExternal)(const char* uri) = nullptr;
  /// Replaces the system's save dialog of a download: given the suggested file name, the path to save to, or
  /// no value to cancel.
  std::optional<std::string> (*chooseSaveDestination)(const char* suggestedName) = nullptr;
  /// Replaces the dialog that reports a failed save; receives its text.
  void (*reportSaveFailure)(const char* message) = nullptr;
  /// Replaces the dialog shown when the page's process keeps ending and the window gives up reloading it;
  /// receives its primary text.
  void (*reportCrashLoop)(const char* message) = nullptr;
  /// Told when a download has been written completely to `path`.
  void (*onSaved)(const char* path) = nullptr;
  /// Shown each context menu as it will open, after the navigation items have been removed.
  void (*onContextMenu)(WebKitContextMenu* menu) = nullptr;
  /// The bubblewrap program the sandbox probe tries instead of WebKit's own.
  const char* sandboxLauncher = nullptr;
};

/// Installs `hooks`; call before run().
void setTestHooks(const TestHooks& hooks);
/// The hooks installed (none in the shipped program).
const TestHooks& testHooks();

/// The main window and its web view while they exist, else null.
GtkWindow* mainWindow();
WebKitWebView* mainWebView();

} // namespace charlario::host::gtk
