// The `quorva` program as the user starts it. A subcommand (a shortcut or widget action) is carried
// out here, with QtCore alone; anything else (no subcommand, help, a usage error) is
// handed to the application program, which replaces this process with the same arguments. A
// subcommand thus never loads the GUI libraries, which would take longer than the command itself.

#include "app/intents/IntentCommandLine.h"
#include "app/intents/SubcommandProgram.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using namespace quorva;

// The application program lies at the same place relative to this one in the build and in the
// installation.
int runApplication(char** argv) {
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    program.resize(length > 0 ? size_t(length) : 0);
    const std::string application =
        program.substr(0, program.rfind('/') + 1) + "../libexec/quorva/quorva-app";
    ::execv(application.c_str(), argv);
    std::fprintf(stderr, "quorva: cannot start %s: %s\n", application.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const IntentCommandLine command = IntentCommandLine::parse(arguments);
    if (command.kind == IntentCommandLine::Kind::intent)
        return runSubcommandProgram(argc, argv, command.request);
    return runApplication(argv);
}
