#pragma once

#include "launcher/CommandRequest.h"

#include <QString>

#include <cstdio>

namespace quorva {

// Writes a command's output as it is (nothing for an empty text) and flushes it at once.
void writeCommandOutput(std::FILE* stream, const QString& text);

// Carries out one subcommand as the whole of this process's work and ends the process with its exit
// status: through the running application when there is one, else on the data folder here, with
// the storage work on the calling thread and the log quiet unless QT_LOGGING_RULES asks for it.
[[noreturn]] void runSubcommandProgram(int argc, char** argv, const launcher::CommandRequest& request);

} // namespace quorva
