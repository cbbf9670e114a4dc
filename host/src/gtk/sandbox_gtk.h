// The web process sandbox: turned on when bubblewrap can start here.
#pragma once

#include <webkit2/webkit2.h>

namespace charlario::host::gtk {

/// Turns on the web process sandbox of `context` when bubblewrap (at `launcher`, WebKit's own when null) can make
/// its namespaces here; otherwise leaves it off and says why on standard error, and the app runs without it. Call
/// before the context starts any web process.
void enableSandbox(WebKitWebContext* context, const char* launcher = nullptr);

} // namespace charlario::host::gtk
