// Saving what the page downloads (document links, "Guardar contacto (.vcf)") where the user chooses.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace charlario::host::gtk {

/// Follows every download of `context`: the system's save dialog (over the window `parent` returns, which may
/// be null) asks where, suggesting the download's own file name and confirming a replacement; the file is
/// written there. Cancelling the dialog cancels the download, so nothing is written; a failure to write is
/// reported in a dialog as "No pude guardar «name»: reason".
void followDownloads(WebKitWebContext* context, GtkWindow* (*parent)());

} // namespace charlario::host::gtk
