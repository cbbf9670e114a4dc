// The web view's context menu without the items that navigate, open windows or download.
#pragma once

#include <webkit2/webkit2.h>

namespace charlario::host::gtk {

/// Removes from `menu` every item that would leave the page or save its resources under a name the app did not
/// choose (open link or media, open in a new window, download, back, forward, stop, reload), and the separators
/// left doubled or at an end. Copying, editing and media controls stay.
void pruneContextMenu(WebKitContextMenu* menu);

} // namespace charlario::host::gtk
