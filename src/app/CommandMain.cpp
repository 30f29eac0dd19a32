// The subcommand program (quorva-command), which the `quorva` launcher hands a subcommand to when
// no running application answers it: the shortcut runs here on the data folder, with QtCore alone
// (a widget action does nothing). Anything else it is given goes to the application program beside
// it, which replaces this process with the same arguments.

#include "app/intents/IntentCommandLine.h"
#include "app/intents/SubcommandProgram.h"
#include "shared/utilities/UnicodeText.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using namespace quorva;

int runApplication(char** argv) {
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    program.resize(length > 0 ? size_t(length) : 0);
    const std::string application = program.substr(0, program.rfind('/') + 1) + "quorva-app";
    ::execv(application.c_str(), argv);
    std::fprintf(stderr, "quorva: cannot start %s: %s\n", application.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(UnicodeText::fromUtf8(argv[i]));
    const IntentCommandLine command = IntentCommandLine::parse(arguments);
    if (command.kind == IntentCommandLine::Kind::intent)
        runSubcommandProgram(argc, argv, command.request);
    return runApplication(argv);
}
