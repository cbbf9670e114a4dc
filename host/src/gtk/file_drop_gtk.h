// Native drag signals of the web view, fed to the file-drop bridge.
#pragma once

#include <webkit2/webkit2.h>

#include "../file_drop_bridge.h"
#include "glib_util.h"

namespace charlario::host::gtk {

/// Watches the drags over `view` and lets `bridge` tell the page about file drags. Connects before WebKit's own
/// handlers and never stops them, so the page's ordinary drag events still arrive. Disconnects on destruction.
class FileDropGlue {
 public:
  FileDropGlue(WebKitWebView* view, DropTokenTable& tokens, std::string origin);
  FileDropGlue(const FileDropGlue&) = delete;
  FileDropGlue& operator=(const FileDropGlue&) = delete;
  ~FileDropGlue();

 private:
  static gboolean onMotion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void onLeave(GtkWidget* widget, GdkDragContext* drag, guint time, gpointer self);
  static gboolean onDrop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void onDataReceived(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data,
                             guint info, guint time, gpointer self);
  static gboolean onLeaveSettled(gpointer self);
  void cancelPendingLeave();

  FileDropBridge bridge_;
  FileDropBridge::DragId leavingDrag_ = 0;
  guint pendingLeave_ = 0;
  SignalConnection motion_, leave_, drop_, data_;
};

} // namespace charlario::host::gtk
