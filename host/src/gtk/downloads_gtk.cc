// Downloads: the save dialog, the destination, and the report of a failure.
#include "downloads_gtk.h"

#include <optional>
#include <string>

#include "../download_name.h"
#include "../save_failure.h"
#include "glib_util.h"
#include "test_hooks.h"

namespace charlario::host::gtk {
namespace {

/// One download; owned by its WebKitDownload (object data), so it lives exactly as long.
struct SaveJob {
  WebKitDownload* download = nullptr; // not owned
  GtkWindow* (*parent)() = nullptr;
  std::string name; // the suggested file name, for the messages
  std::string path; // the destination chosen, empty until then
  bool reported = false;
};

constexpr char JOB_KEY[] = "charlario-save-job";

GtkWindow* (*gParent)() = nullptr;

void reportFailure(SaveJob& job, const std::string& reason) {
  if (job.reported) return;
  job.reported = true;
  const std::string message = saveFailureMessage(job.name, reason);
  if (testHooks().reportSaveFailure) {
    testHooks().reportSaveFailure(message.c_str());
    return;
  }
  GtkWindow* parent = job.parent ? job.parent() : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", message.c_str());
  // Our own words on the button: the stock label follows the system's locale, the interface is Spanish.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cerrar", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

/// Sets the destination the user chose, or cancels the download when there is none.
void useDestination(SaveJob& job, const std::optional<std::string>& path) {
  if (!path || path->empty()) {
    job.reported = true; // a cancel is the user's choice, not a failure
    webkit_download_cancel(job.download);
    return;
  }
  job.path = *path;
  // Refuse a folder that cannot take the file before any byte is fetched: the reason is clearer than the
  // transfer's own error.
  if (const std::string problem = saveProblemOf(job.path); !problem.empty()) {
    reportFailure(job, problem);
    webkit_download_cancel(job.download);
    return;
  }
  gchar* uri = g_filename_to_uri(job.path.c_str(), nullptr, nullptr);
  if (!uri) {
    reportFailure(job, {});
    webkit_download_cancel(job.download);
    return;
  }
  // The dialog already asked before replacing a file.
  webkit_download_set_allow_overwrite(job.download, TRUE);
  webkit_download_set_destination(job.download, uri);
  g_free(uri);
}

void onChooserResponse(GtkNativeDialog* chooser, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  guarded([&] {
    auto* job = static_cast<SaveJob*>(g_object_get_data(G_OBJECT(download), JOB_KEY));
    if (!job) return;
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
        path = chosen;
        g_free(chosen);
      }
    }
    useDestination(*job, path);
  });
  g_object_unref(chooser);
  g_object_unref(download);
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  return guarded(FALSE, [&]() -> gboolean {
    auto& job = *static_cast<SaveJob*>(data);
    job.name = safeDownloadName(suggested ? suggested : "");
    if (testHooks().chooseSaveDestination) {
      useDestination(job, testHooks().chooseSaveDestination(job.name.c_str()));
      return TRUE;
    }
    // Answered later: the download waits until a destination is set or it is cancelled.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new("Guardar archivo", job.parent ? job.parent() : nullptr,
                                                                GTK_FILE_CHOOSER_ACTION_SAVE, "_Guardar", "_Cancelar");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_current_name(files, job.name.c_str());
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
      gtk_file_chooser_set_current_folder(files, folder);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse), g_object_ref(download));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    return TRUE;
  });
}

void onFailed(WebKitDownload*, GError* error, gpointer data) {
  guarded([&] {
    auto& job = *static_cast<SaveJob*>(data);
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
    if (job.name.empty()) job.name = std::string(DEFAULT_DOWNLOAD_NAME);
    reportFailure(job, job.path.empty() ? std::string() : saveProblemOf(job.path));
  });
}

void onFinished(WebKitDownload*, gpointer data) {
  guarded([&] {
    auto& job = *static_cast<SaveJob*>(data);
    if (!job.reported && testHooks().onSaved) testHooks().onSaved(job.path.c_str());
  });
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  guarded([&] {
    auto* job = new SaveJob;
    job->download = download;
    job->parent = gParent;
    g_object_set_data_full(G_OBJECT(download), JOB_KEY, job, [](gpointer p) { delete static_cast<SaveJob*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), job);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), job);
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), job);
  });
}

} // namespace

void followDownloads(WebKitWebContext* context, GtkWindow* (*parent)()) {
  gParent = parent;
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

} // namespace charlario::host::gtk
