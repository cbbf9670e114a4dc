// GTK 3 drag destination glue for the file-drop bridge.
#include "file_drop_gtk.h"

#include <string>
#include <vector>

namespace charlario::host::gtk {
namespace {

// Only a selection offered as text/uri-list counts; plain text or other targets give false, so
// they never reach the bridge.
bool isUriList(GtkSelectionData* data) {
  GdkAtom target = gtk_selection_data_get_target(data);
  gchar* name = gdk_atom_name(target);
  const bool yes = name && std::string_view(name) == "text/uri-list";
  g_free(name);
  return yes;
}

/// A number for each native drag, kept on its context: pointers of finished drags get reused.
FileDropBridge::DragId dragIdOf(GdkDragContext* drag) {
  // The quark and counter are static, so every glue in the process shares one numbering.
  static GQuark quark = g_quark_from_static_string("charlario-drag-id");
  static FileDropBridge::DragId next = 0;
  // A context that never got a number reads as 0, since its qdata is null. Numbers therefore start
  // at 1 (`++next`), keeping 0 free to mean "none".
  auto id = static_cast<FileDropBridge::DragId>(GPOINTER_TO_SIZE(g_object_get_qdata(G_OBJECT(drag), quark)));
  if (id == 0) {
    id = ++next;
    g_object_set_qdata(G_OBJECT(drag), quark, GSIZE_TO_POINTER(static_cast<gsize>(id)));
  }
  return id;
}

} // namespace

// The script runs without a callback, so its result and any JavaScript error are ignored. The view
// is held as a raw pointer, not a reference.
FileDropGlue::FileDropGlue(WebKitWebView* view, DropTokenTable& tokens, std::string origin)
    : bridge_(tokens, std::move(origin), [view](const std::string& script) {
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
      }) {
  // WebKit's own handlers run after these (it connects "after"), so it still sees every drag.
  motion_ = {view, g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), this)};
  // Each SignalConnection disconnects its handler when the glue is destroyed, unless the view is
  // already gone.
  leave_ = {view, g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), this)};
  drop_ = {view, g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), this)};
  data_ = {view, g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), this)};
}

// Removes a queued onLeaveSettled, which would otherwise run later with a pointer to this freed
// glue.
FileDropGlue::~FileDropGlue() {
  cancelPendingLeave();
}

// Safe to call with nothing queued. It clears both fields, so a later leave starts clean.
void FileDropGlue::cancelPendingLeave() {
  if (pendingLeave_) g_source_remove(pendingLeave_);
  pendingLeave_ = 0;
  leavingDrag_ = 0;
}

gboolean FileDropGlue::onMotion(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self) {
  guarded([&] {
    auto* glue = static_cast<FileDropGlue*>(self);
    // If the same drag moves again before the idle runs, the pointer came back, so the page is not
    // told "leave".
    if (glue->leavingDrag_ == dragIdOf(drag)) glue->cancelPendingLeave();
    glue->bridge_.motion(dragIdOf(drag));
  });
  // FALSE lets the signal go on to WebKit's own handler.
  return FALSE;
}

void FileDropGlue::onLeave(GtkWidget*, GdkDragContext* drag, guint, gpointer self) {
  guarded([&] {
    auto* glue = static_cast<FileDropGlue*>(self);
    // GTK sends "drag-leave" just before "drag-drop": decide after the current event whether it was a leave.
    glue->cancelPendingLeave();
    glue->leavingDrag_ = dragIdOf(drag);
    // If "drag-drop" arrives before this idle runs, onDrop removes it, and the page hears only
    // "drop".
    glue->pendingLeave_ = g_idle_add_full(G_PRIORITY_DEFAULT, onLeaveSettled, glue, nullptr);
  });
}

gboolean FileDropGlue::onLeaveSettled(gpointer self) {
  guarded([&] {
    auto* glue = static_cast<FileDropGlue*>(self);
    // Copied before the fields are cleared, because the bridge is told after the glue's state is
    // reset.
    const FileDropBridge::DragId drag = glue->leavingDrag_;
    glue->pendingLeave_ = 0;
    glue->leavingDrag_ = 0;
    glue->bridge_.left(drag);
  });
  // Runs once; pendingLeave_ is already 0, so nothing will try to remove this source again.
  return G_SOURCE_REMOVE;
}

gboolean FileDropGlue::onDrop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self) {
  guarded([&] {
    auto* glue = static_cast<FileDropGlue*>(self);
    // Drops the leave that GTK sent just before this drop.
    glue->cancelPendingLeave();
    glue->bridge_.dropped(dragIdOf(drag));
  });
  return FALSE;
}

void FileDropGlue::onDataReceived(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint,
                                  gpointer self) {
  guarded([&] {
    // A negative length means the data could not be fetched; such a delivery, like a non-URI
    // target, is dropped without telling the bridge.
    if (!data || gtk_selection_data_get_length(data) < 0 || !isUriList(data)) return;
    std::vector<std::string> uris;
    // When no URIs can be parsed, the bridge still gets the call, with an empty list.
    if (gchar** list = gtk_selection_data_get_uris(data)) {
      for (gchar** u = list; *u; ++u) uris.emplace_back(*u);
      g_strfreev(list);
    }
    static_cast<FileDropGlue*>(self)->bridge_.dataReceived(dragIdOf(drag), uris);
  });
}

} // namespace charlario::host::gtk
