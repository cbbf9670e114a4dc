// The run operation: the start sequence with the real context builder and the platform's shell.
#include "host.h"

#include <cstdlib>

#include "shell.h"
#include "start_sequence.h"

#ifndef CHARLARIO_DEV_SERVER
#define CHARLARIO_DEV_SERVER ""
#endif

namespace charlario::host {

void run() {
  StartSteps steps;
  steps.buildContext = [] { return buildAppContext(embeddedFiles(), CHARLARIO_DEV_SERVER); };
  steps.runApplication = [](AppContext& context) { return createShell()->run(context); };
  const int status = runStartSequence(steps);
  if (status != 0) std::exit(status);
}

} // namespace charlario::host
