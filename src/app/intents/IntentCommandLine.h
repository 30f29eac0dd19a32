#pragma once

#include "app/intents/IntentRequest.h"

#include <QString>
#include <QStringList>

namespace quorva {

// The `quorva` command line: a shortcut or widget subcommand, the help, or (without a subcommand)
// the application itself.
struct IntentCommandLine {
    enum class Kind { launchApplication, help, intent, usageError };

    Kind kind = Kind::launchApplication;
    IntentRequest request;
    // For usageError: what was wrong, one line.
    QString error;

    // The arguments after the program name. A subcommand comes first; arguments that begin with an
    // option (Qt's own, the test storage switch) are left to the application.
    static IntentCommandLine parse(const QStringList& arguments);
    // The subcommands with their shortcut phrases.
    static QString help();
};

} // namespace quorva
