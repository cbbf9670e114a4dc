// Following the system's light or dark appearance (GTK 3 does not read the desktop's colour scheme itself).
#pragma once

namespace charlario::host::gtk {

/// Reads the desktop's colour-scheme preference from the settings portal, applies it as GTK's dark-theme
/// preference (which the web view's `prefers-color-scheme` follows) and keeps following its changes. Does
/// nothing when GTK_THEME forces a theme or no portal runs. Call once, on the main thread, after gtk_init.
void followSystemAppearance();

} // namespace charlario::host::gtk
