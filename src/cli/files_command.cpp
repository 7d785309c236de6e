#include "cli/files_command.h"

namespace sorvane {

// Placeholder until the Files listing lands.
int RunFilesCommand(const CommandLine&) { return 0; }

}  // namespace sorvane
