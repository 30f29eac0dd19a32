#pragma once

#include "launcher/CommandRequest.h"

#include <QString>
#include <QStringList>

namespace quorva {

// The `quorva` command line: a shortcut or widget subcommand, a help text, the version, or
// (without a subcommand) the application itself.
struct IntentCommandLine {
    enum class Kind { launchApplication, help, version, intent, usageError };

    Kind kind = Kind::launchApplication;
    launcher::CommandRequest request;
    // For usageError: what was wrong, one line.
    QString error;
    // For help: the text asked for (the whole help, or one command's).
    QString helpText;

    // The arguments after the program name. A subcommand comes first; without one only Qt's own
    // options (-platform offscreen, ...) are accepted, and they are left to the application.
    static IntentCommandLine parse(const QStringList& arguments);
    // The subcommands with their shortcut phrases.
    static QString help();
    // "quorva <version>" and a line feed.
    static QString versionText();
    // What is printed on standard error for a usage error: the error and where to look.
    static QString usageText(const QString& error);
    // Printed on standard output (help, version) or standard error (usage error) before exiting
    // with exitCode(); empty for the kinds that run something.
    QString output() const { return m_output; }
    int exitCode() const { return m_exitCode; }

private:
    // What the launcher, reading the same arguments, prints and exits with.
    QString m_output;
    int m_exitCode = 0;
};

} // namespace quorva
