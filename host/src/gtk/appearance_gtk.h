// Following the system's light or dark appearance (GTK 3 does not read the desktop's colour scheme itself) and its
// interface font.
#pragma once

#include <webkit2/webkit2.h>

namespace charlario::host::gtk {

/// Reads the desktop's colour-scheme preference from the settings portal, applies it as GTK's dark-theme
/// preference (which the web view's `prefers-color-scheme` follows) and keeps following its changes. Does
/// nothing when GTK_THEME forces a theme or no portal runs. Call once, on the main thread, after gtk_init.
void followSystemAppearance();

/// Makes the page's `sans-serif` the desktop's interface font (GTK's font setting), now and as it changes. The
/// page names `sans-serif` for its text: `system-ui` finds the same font, but costs the first paint about 20 ms.
void followInterfaceFont(WebKitSettings* settings);

} // namespace charlario::host::gtk
