// The `quorva` program as the user starts it: a small launcher without Qt. It reads the command
// line and prints help, version and usage errors itself; a subcommand goes to the running
// application over its socket, and the answer is printed here. Only when no application serves the
// user does a Qt program take over, by exec with the same arguments: the windows without a
// subcommand, else the subcommand program, which works on the data folder directly.

#include "launcher/CommandLine.h"
#include "launcher/CommandRequest.h"
#include "launcher/IntentSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quorva::launcher;

void write(std::FILE* stream, const std::string& text) {
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The Qt programs lie in libexec/quorva beside bin/, in the build and in the installation.
int execProgram(const char* name, char** argv) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(length > 0 ? std::size_t(length) : 0);
    const std::string program = self.substr(0, self.rfind('/') + 1) + "../libexec/quorva/" + name;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "quorva: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

std::string asLine(const std::string& text) {
    return text.empty() ? text : text + '\n';
}

// A failure reads like the usage errors and warnings: the program's name, then the reason.
std::string failureLine(std::string_view reason) {
    return "quorva: " + std::string(reason) + '\n';
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const CommandLine command = CommandLine::parse(arguments);
    switch (command.kind) {
    case CommandLine::Kind::help:
    case CommandLine::Kind::version:
    case CommandLine::Kind::usageError:
        write(command.exitCode() == 0 ? stdout : stderr, command.output());
        return command.exitCode();
    case CommandLine::Kind::launchApplication:
        return execProgram("quorva-app", argv);
    case CommandLine::Kind::intent:
        break;
    }
    const IntentSocket::Exchange exchange =
        IntentSocket::exchange(IntentSocket::defaultPath(), command.request.encoded());
    switch (exchange.outcome) {
    case IntentSocket::Exchange::Outcome::answered:
        if (const std::optional<CommandReply> reply = CommandReply::decode(exchange.reply)) {
            if (reply->succeeded) {
                write(stdout, asLine(reply->text));
                return 0;
            }
            if (reply->kept) {
                write(stderr, failureLine(reply->text));
                return 0;
            }
            write(stderr, failureLine(reply->text));
            return 1;
        }
        [[fallthrough]];
    case IntentSocket::Exchange::Outcome::lost:
        write(stderr, failureLine(lostReplyMessage));
        return 1;
    case IntentSocket::Exchange::Outcome::refused:
        write(stderr, failureLine(refusedConnectionMessage));
        return 1;
    case IntentSocket::Exchange::Outcome::noHost:
        break;
    }
    return execProgram("quorva-command", argv);
}
