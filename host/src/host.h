// The host's run operation, called by the process entry and nothing else.
#pragma once

namespace charlario::host {

/// Builds the context on its own thread, then runs the shell until the application ends. Start failures are
/// written to standard error and end the process with exit status 101.
void run();

} // namespace charlario::host
