#pragma once

#include "launcher/CommandRequest.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorva::launcher {

// The `quorva` command line: a shortcut or widget subcommand, a help text, the version, or
// (without a subcommand) the application itself. Plain C++, so that the launcher reads it without
// loading Qt; the Qt programs read theirs through the same code. Texts are UTF-8.
struct CommandLine {
    enum class Kind { launchApplication, help, version, intent, usageError };

    Kind kind = Kind::launchApplication;
    CommandRequest request;
    // For usageError: what was wrong, one line.
    std::string error;
    // For help: the text asked for (the whole help, or one command's).
    std::string helpText;

    // The arguments after the program name. A subcommand comes first; without one only Qt's own
    // options (-platform offscreen, ...) are accepted, and they are left to the application.
    static CommandLine parse(const std::vector<std::string>& arguments);
    // The subcommands with their shortcut phrases.
    static std::string help();
    // "quorva <version>" and a line feed.
    static std::string versionText();
    // What is printed on standard error for a usage error: the error and where to look.
    static std::string usageText(std::string_view error);
    // Printed on standard output (help, version) or standard error (usage error) before exiting
    // with exitCode(); empty for the kinds that run something.
    std::string output() const;
    int exitCode() const;
};

// A record identifier's text as the command line takes it: 36 characters, hexadecimal digits in
// either case with hyphens between the groups, no braces.
bool isUuidText(std::string_view text);

} // namespace quorva::launcher
