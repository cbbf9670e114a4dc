// Process entry of Charlario: the host's run operation and nothing else (no command line is read).
#include "host.h"

int main() {
  charlario::host::run();
  return 0;
}
